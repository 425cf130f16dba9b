#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>

namespace {

// Whether the system has the family, under one foundry or several ("Name [Foundry]").
bool installed(const QStringList &families, const QString &family)
{
    return std::any_of(families.begin(), families.end(), [&](const QString &name) {
        return name.startsWith(family, Qt::CaseInsensitive)
               && (name.size() == family.size() || QStringView(name).sliced(family.size()).startsWith(u" ["));
    });
}

}  // namespace

QFont controlFont(const QString &family, int height, bool bold)
{
    // Liberation Sans has the metrics of the faces the layout was made with, so its
    // texts fit where they were placed; the wider DejaVu Sans only stands in for it.
    QStringList families = {family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                            QStringLiteral("FreeSans")};
    // Only the first of them that is installed is asked for. A missing first
    // family sends Qt through every installed face in search of a stand-in, and
    // any further family has it look up stand-ins for every script at once;
    // with one family it does that only for a character the face lacks.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QStringList here = QFontDatabase::families();
        const auto first =
            std::find_if(families.begin(), families.end(), [&](const QString &name) { return installed(here, name); });
        if (first != families.end())
            families = {*first};
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(height < 0 ? -height : height);
    font.setBold(bold);
    return font;
}

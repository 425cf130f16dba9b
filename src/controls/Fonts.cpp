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
    // A missing first family sends Qt through every installed face in search of
    // a stand-in before it tries the next one: the first one there is goes first.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QStringList here = QFontDatabase::families();
        const auto first =
            std::find_if(families.begin(), families.end(), [&](const QString &name) { return installed(here, name); });
        if (first != families.end())
            std::rotate(families.begin(), first, first + 1);
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(height < 0 ? -height : height);
    font.setBold(bold);
    return font;
}

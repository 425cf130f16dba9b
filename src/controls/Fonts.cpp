#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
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

// The families a control asks for in place of `family`: only the first one of
// it and its stand-ins that is installed. A missing first family sends Qt
// through every installed face in search of a stand-in, and any further
// family has it look up stand-ins for every script at once; with one family
// it does that only for a character the face lacks. No face is installed
// while the program runs, so each answer is kept (controls live on the GUI
// thread alone).
QStringList familiesFor(const QString &family)
{
    static QHash<QString, QStringList> chosen;
    if (const auto known = chosen.constFind(family); known != chosen.cend())
        return *known;
    // Liberation Sans has the metrics of the faces the layout was made with, so its
    // texts fit where they were placed; the wider DejaVu Sans only stands in for it.
    QStringList families = {family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                            QStringLiteral("FreeSans")};
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return families;
    const QStringList here = QFontDatabase::families();
    const auto first =
        std::find_if(families.begin(), families.end(), [&](const QString &name) { return installed(here, name); });
    if (first != families.end())
        families = {*first};
    chosen.insert(family, families);
    return families;
}

}  // namespace

QFont controlFont(const QString &family, int height, bool bold)
{
    QFont font;
    font.setFamilies(familiesFor(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(height < 0 ? -height : height);
    font.setBold(bold);
    return font;
}

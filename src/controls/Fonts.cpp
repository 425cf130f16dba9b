#include "Fonts.h"

#include <QStringList>

QFont controlFont(const QString &family, int height, bool bold)
{
    QFont font;
    // Liberation Sans has the metrics of the faces the layout was made with, so its
    // texts fit where they were placed; the wider DejaVu Sans only stands in for it.
    font.setFamilies(
        {family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(height < 0 ? -height : height);
    font.setBold(bold);
    return font;
}

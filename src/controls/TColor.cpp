/*
 * Converts packed colours to QColor and back; system colours come back as plain RGB.
 */
#include "TColor.h"

#include <QGuiApplication>
#include <QPalette>

QColor colorToQColor(TColor color)
{
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFFu) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        // Unlisted system numbers fall back to the window colour.
        default: return palette.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte: 0x00F0CAA6 gives red 0xA6, green 0xCA, blue 0xF0.
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

TColor qColorToColor(const QColor &color) { return rgbToColor(color.red(), color.green(), color.blue()); }

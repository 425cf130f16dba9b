#pragma once

#include "TColor.h"

#include <QFont>
#include <QRect>

class QPainter;

// The drawing surface of a control while it paints: a brush colour for fills
// and a font with its colour for text.
class TCanvas {
public:
    struct TBrush {
        TColor Color = clWhite;
    } Brush;
    struct TFont {
        QFont Font;
        TColor Color = clWindowText;
    } Font;

    explicit TCanvas(QPainter &painter) : painter_(painter) {}

    void FillRect(const QRect &rect);
    // Text clipped to the rectangle, its top-left corner at (x, y).
    void TextRect(const QRect &rect, int x, int y, const QString &text);
    int TextWidth(const QString &text) const;

private:
    QPainter &painter_;
};

/*
 * Paints fills and text on a borrowed QPainter, resolving packed colours at each call.
 */
#include "TCanvas.h"

#include "PainterStateGuard.h"

#include <QFontMetrics>
#include <QPainter>

void TCanvas::FillRect(const QRect &rect) { painter_.fillRect(rect, colorToQColor(Brush.Color)); }

void TCanvas::TextRect(const QRect &rect, int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    const PainterStateGuard state(painter_);
    painter_.setClipRect(rect, Qt::IntersectClip);
    painter_.setFont(Font.Font);
    painter_.setPen(colorToQColor(Font.Color));
    // drawText takes the baseline, so the ascent is added to the top: y 2 with ascent 11 gives 13.
    painter_.drawText(QPoint(x, y + QFontMetrics(Font.Font).ascent()), text);
}

int TCanvas::TextWidth(const QString &text) const { return QFontMetrics(Font.Font).horizontalAdvance(text); }

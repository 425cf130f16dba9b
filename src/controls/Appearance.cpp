/*
 * Recolours one palette role of a widget, and builds the flat frame on that.
 */
#include "Appearance.h"

#include <QFrame>

void setPaletteColor(QWidget *widget, QPalette::ColorRole role, TColor color)
{
    // Works on a copy, so the other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(role, colorToQColor(color));
    widget->setPalette(palette);
}

void makeFlatFrame(QFrame *frame)
{
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->setAutoFillBackground(true);
    setPaletteColor(frame, QPalette::WindowText, clBlack);
}

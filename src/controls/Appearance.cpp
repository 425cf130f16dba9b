#include "Appearance.h"

#include <QFrame>

void SetPaletteColor(QWidget *widget, QPalette::ColorRole role, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, ColorToQColor(color));
    widget->setPalette(palette);
}

void MakeFlatFrame(QFrame *frame)
{
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->setAutoFillBackground(true);
    SetPaletteColor(frame, QPalette::WindowText, clBlack);
}

/*
 * Gives a label its own background and turns a left-button release into a guarded OnClick.
 */
#include "TLabel.h"

#include "Appearance.h"
#include "TApplication.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setAutoFillBackground(true);
    SetColor(color_);
}

void TLabel::SetColor(TColor color)
{
    color_ = color;
    setPaletteColor(this, QPalette::Window, color);
}

void TLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after dragging off it, raises nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        Application->Guard([&] { OnClick(this); });
}

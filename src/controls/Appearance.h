#pragma once

#include "TColor.h"

#include <QPalette>

class QFrame;
class QWidget;

// Fills the widget's role with the colour.
void setPaletteColor(QWidget *widget, QPalette::ColorRole role, TColor color);

// A flat box: a one-pixel black frame around its own background colour.
void makeFlatFrame(QFrame *frame);

#pragma once

#include "Appearance.h"

#include <QFrame>

// A plain area with a one-pixel black frame; its children lie inside the frame.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TPanel(QWidget *parent = nullptr) : QFrame(parent)
    {
        makeFlatFrame(this);
        SetColor(color_);
    }

    TColor Color() const { return color_; }
    void SetColor(TColor color)
    {
        color_ = color;
        setPaletteColor(this, QPalette::Window, color);
    }

private:
    TColor color_ = clWhite;
};

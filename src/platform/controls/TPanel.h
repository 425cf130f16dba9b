#pragma once

#include "TColor.h"

#include <QFrame>

// A plain area with a one-pixel black frame; its children lie inside the frame.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TPanel(QWidget *parent = nullptr) : QFrame(parent)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setAutoFillBackground(true);
        SetColor(color_);
    }

    TColor Color() const { return color_; }
    void SetColor(TColor color)
    {
        color_ = color;
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorToQColor(color));
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
    }

private:
    TColor color_ = clWhite;
};

#pragma once

#include "Appearance.h"

#include <QLabel>

// One line of text in a flat one-pixel black frame; setting its caption
// replaces the whole line.
class TStaticText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TStaticText(QWidget *parent = nullptr) : QLabel(parent)
    {
        makeFlatFrame(this);
        SetColor(color_);
    }

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    TColor Color() const { return color_; }
    void SetColor(TColor color)
    {
        color_ = color;
        setPaletteColor(this, QPalette::Window, color);
    }

private:
    TColor color_ = clWhite;
};

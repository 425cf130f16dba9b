#pragma once

#include "TColor.h"

#include <QLabel>

#include <functional>

// A caption on its own background colour; a click raises OnClick.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    std::function<void(QObject *Sender)> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TColor color_ = clWhite;
};

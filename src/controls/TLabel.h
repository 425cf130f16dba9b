#pragma once

#include "Events.h"
#include "TColor.h"

#include <QLabel>

// A caption on its own background colour; a click raises OnClick.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    TNotifyEvent OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TColor color_ = clWhite;
};

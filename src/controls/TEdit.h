#pragma once

#include "Events.h"
#include "TColor.h"

#include <QLineEdit>

#include <functional>

using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

// A flat one-line box with a one-pixel black frame. OnKeyPress sees each typed
// character before the box takes it and may replace it (or drop it with 0),
// a character composed by a dead key or an input method too;
// OnChange follows every change of the text.
class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    int MaxLength() const { return maxLength(); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    void SetFocus();  // fails when the box cannot take the focus

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    TColor color_ = clWhite;
    bool preediting_ = false;  // an input method's pre-edit is shown in the box
};

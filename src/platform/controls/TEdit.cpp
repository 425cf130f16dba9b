#include "TEdit.h"

#include "TForm.h"
#include "system/TApplication.h"

#include <QKeyEvent>

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    SetColor(color_);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            Application->Guard([&] { OnChange(this); });
    });
}

void TEdit::SetFocus() { FocusControl(this); }

void TEdit::SetColor(TColor color)
{
    color_ = color;
    setStyleSheet(QStringLiteral("TEdit { border: 1px solid black; padding: 0px 1px; background-color: %1; }")
                      .arg(ColorToQColor(color).name()));
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // A letter with Ctrl or Alt held is a shortcut (Ctrl+V pastes), not typing.
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && text.size() == 1 && text.front().isPrint();
    if (!OnKeyPress || text.size() != 1 || shortcut) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = text.front();
    if (!Application->Guard([&] { OnKeyPress(this, key); }) || key.isNull()) {
        event->accept();
        return;
    }
    if (key == text.front()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The replaced character goes in as if it had been typed, so the box's
    // own rules (maximum length, selection) apply to it.
    QKeyEvent replaced(event->type(), Qt::Key_unknown, event->modifiers(), QString(key), event->isAutoRepeat());
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

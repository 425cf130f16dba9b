#include "TEdit.h"

#include "Focus.h"
#include "TApplication.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    SetColor(color_);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            Application->Guard([&] { OnChange(this); });
    });
}

void TEdit::SetFocus() { focusControl(this); }

void TEdit::SetColor(TColor color)
{
    color_ = color;
    setStyleSheet(QStringLiteral("TEdit { border: 1px solid black; padding: 0px 1px; background-color: %1; }")
                      .arg(colorToQColor(color).name()));
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool printable = text.size() == 1 && text.front().isPrint();
    // On X11 Alt+letter and Meta+letter carry the letter as text, but they are
    // system keys, not typing. AltGr arrives as the group switch, not as Alt,
    // so its characters are typed as usual.
    if (printable && (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        event->ignore();
        return;
    }
    // A letter with Ctrl held is a shortcut (Ctrl+V pastes), not typing.
    if (!OnKeyPress || text.size() != 1 || (printable && (event->modifiers() & Qt::ControlModifier))) {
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

void TEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // A dead key or an input method without a pre-edit commits its text here
    // instead of as key presses; each character of it is typed, one by one.
    // A commit that ends a pre-edit replaces that pre-edit, as the box itself does it.
    if (!preediting_ && event->preeditString().isEmpty() && event->replacementLength() == 0
        && !event->commitString().isEmpty()) {
        const QList<uint> characters = event->commitString().toUcs4();
        for (const uint character : characters) {
            const char32_t code = character;
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&code, 1));
            keyPressEvent(&typed);
        }
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
    preediting_ = !event->preeditString().isEmpty();
}

/*
 * Polls every 5 ms for a visible modal message box, notes its contents and closes it; the timer
 * still fires while a box blocks its caller, because the box runs an event loop.
 */
#include "MessageBoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxCatcher::MessageBoxCatcher()
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // A button that is not a standard one contributes NoButton, which adds nothing.
        QMessageBox::StandardButtons buttons;
        for (QAbstractButton *button : box->buttons())
            buttons |= box->standardButton(button);
        boxes.append({box->windowTitle(), box->text(), box->icon(), buttons});
        box->done(QMessageBox::Ok);
    });
    timer_.start(5);
}

QStringList MessageBoxCatcher::Texts() const
{
    QStringList texts;
    for (const Box &box : boxes)
        texts << box.text;
    return texts;
}

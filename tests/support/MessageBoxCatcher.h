#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers every message box that opens while it lives, as a user would with
// OK, and keeps what each one said.
class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxCatcher();

    QList<Box> boxes;
    QStringList Texts() const;

private:
    QTimer timer_;
};

#pragma once

#include <QWidget>

#include <functional>

using TNotifyEvent = std::function<void(QObject *Sender)>;

// A top-level window whose creation and destruction handlers run through the
// application's guard: OnCreate once every component exists, OnDestroy before
// any of them goes.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

    void DoCreate();
    void DoDestroy();

private:
    bool destroyed_ = false;
};

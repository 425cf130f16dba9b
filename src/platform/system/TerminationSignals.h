#pragma once

#include <QObject>

class QSocketNotifier;

// When the session ends or a supervisor asks the process to stop (SIGTERM,
// SIGHUP, SIGINT), the application's main window is closed, so the run ends
// as the user's close would: OnDestroy runs and the exit code is 0. One at a
// time; the signals get their default action back when it goes.
class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

private:
    void CloseMainForm();

    QSocketNotifier *notifier_ = nullptr;
};

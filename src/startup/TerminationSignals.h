#pragma once

#include "FileDescriptor.h"

#include <QObject>

class QSocketNotifier;

// When the session ends or a supervisor asks the process to stop (SIGTERM,
// SIGHUP, SIGINT), the application is terminated, so the run ends as the
// user's close would: a box open (a start-up failure's too) is closed,
// OnDestroy runs and the exit code is 0. Outside the loop the signal waits
// for the next box or the loop. One at a time; the signals get their default
// action back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void terminateApplication();

    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    QSocketNotifier *notifier_ = nullptr;
};

#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QDeadlineTimer;
class QEvent;
class QProcessEnvironment;
class QSocketNotifier;
class QWidget;

// Lets one copy of the program run per user and display. The copies meet at
// a name made from the main window's caption with letter case ignored and the
// display's name, in the user's private runtime directory: a lock file there
// decides which copy runs, and only that copy listens on the local socket
// beside it, where a later start asks it to bring its window to the front.
//
// A runtime directory that is not this user's alone (owner, mode 0700) is not
// used at all: the copy then runs without the check, since anyone else could
// plant a lock or a socket there to keep it from starting.
class SingleCopyGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Run,                // this copy is the one to run
        RunningCopyShown,   // another copy runs and has been asked to the front
        RunningCopySilent,  // another copy holds the lock but did not answer in time
    };

    SingleCopyGuard(const QString &caption, const QString &display, QObject *parent = nullptr);
    ~SingleCopyGuard() override;

    // Whether this copy is to run. While another copy is still starting (it
    // holds the lock but does not listen yet), waits a few seconds for it;
    // one that never answers is reported on stderr. Needs no application
    // object.
    Outcome claim();

    // From now on answers later starts: call as soon as the application
    // object exists, so that a copy in a start-up box answers too. A copy
    // that cannot listen gives the lock up, so that later starts run instead
    // of waiting for it. Stops when the application's loop ends.
    void listen();

    // The window a request brings to the front; a request that came before
    // the window was shown brings it forward once it is.
    void setWindow(QWidget *window);

    // The display the window is shown on, as the copies compare it: X11's
    // server (the screen and the local host's name do not count) and
    // Wayland's socket.
    static QString display(const QProcessEnvironment &environment);

    // The names the copies meet at, inside the runtime directory.
    static QString lockFileName(const QString &caption, const QString &display);
    static QString socketFileName(const QString &caption, const QString &display);

    // What a later start sends, and what the running copy answers once it
    // has made the foreground request.
    static const QByteArray showRequest;
    static const QByteArray showAnswer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openRuntimeDirectory();
    bool askRunningCopy(const QDeadlineTimer &deadline) const;
    void acceptClients();
    void serve(FileDescriptor client);
    void bringWindowForward();
    void stopListening();
    void giveUpLock();

    QString lockName_;
    QString socketName_;
    QString directory_;
    FileDescriptor directoryFd_;
    FileDescriptor lockFd_;  // its lock goes with it
    bool running_ = false;
    bool forwardPending_ = false;
    FileDescriptor listenFd_;
    QSocketNotifier *listener_ = nullptr;  // the connections it accepted are its children
    QPointer<QWidget> window_;
};

// The foreground request: a shown window comes to the front and becomes the
// active one; a minimised or hidden window stays so.
void SetForegroundWindow(QWidget *window);

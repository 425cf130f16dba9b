#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QWidget;

// Lets one copy of the program run per user. The copies meet at a name made
// from the main window's caption with letter case ignored, in the user's
// private runtime directory: a lock file there decides which copy runs, and
// only that copy listens on the local socket beside it, where a later start
// asks it to bring its window to the front.
//
// A runtime directory that is not this user's alone (owner, mode 0700) is not
// used at all: the copy then runs without the check, since anyone else could
// plant a lock or a socket there to keep it from starting.
class TSingleCopyGuard : public QObject {
    Q_OBJECT
public:
    explicit TSingleCopyGuard(const QString &caption, QObject *parent = nullptr);
    ~TSingleCopyGuard() override;

    // True when this copy is to run. False when another copy runs: it has
    // been asked to come to the front, and this one is to end. While that
    // copy is still starting (it holds the lock but does not listen yet),
    // waits a few seconds for it. Needs no application object.
    bool Claim();

    // From now on answers later starts by bringing the window to the front.
    // Call once the window exists; stops when the application's loop ends.
    void Listen(QWidget *window);

    // The names the copies meet at, inside the runtime directory.
    static QString LockFileName(const QString &caption);
    static QString SocketFileName(const QString &caption);

    // What a later start sends, and what the running copy answers once it
    // has made the foreground request.
    static const QByteArray ShowRequest;
    static const QByteArray ShowAnswer;

private:
    bool OpenRuntimeDirectory();
    bool AskRunningCopy(const QDeadlineTimer &deadline) const;
    void Serve(QLocalSocket *client);
    void StopListening();

    QString lockName_;
    QString socketName_;
    QString directory_;
    int directoryFd_ = -1;
    int lockFd_ = -1;
    bool running_ = false;
    QLocalServer *server_ = nullptr;
    QPointer<QWidget> window_;
};

// The foreground request: a shown window comes to the front and becomes the
// active one; a minimised or hidden window stays so.
void SetForegroundWindow(QWidget *window);

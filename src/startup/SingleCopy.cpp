#include "SingleCopy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

const QByteArray SingleCopyGuard::showRequest = QByteArrayLiteral("show\n");
const QByteArray SingleCopyGuard::showAnswer = QByteArrayLiteral("shown\n");

namespace {

// Long enough for a copy under load to write out and open its directory.
constexpr int kWaitForRunningCopyMs = 5000;
constexpr int kPollIntervalMs = 50;
constexpr int kClientTimeoutMs = 2000;

QString nameFor(const QString &caption, const QString &display)
{
    const QByteArray digest =
        QCryptographicHash::hash(caption.toCaseFolded().toUtf8() + '\0' + display.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("vekora3-") + QString::fromLatin1(digest.left(16).toHex());
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

SingleCopyGuard::SingleCopyGuard(const QString &caption, const QString &display, QObject *parent)
    : QObject(parent), lockName_(lockFileName(caption, display)), socketName_(socketFileName(caption, display))
{
}

SingleCopyGuard::~SingleCopyGuard() { stopListening(); }

QString SingleCopyGuard::display(const QProcessEnvironment &environment)
{
    // [host]:server[.screen]
    QString x11 = environment.value(QStringLiteral("DISPLAY")).trimmed();
    if (const qsizetype colon = x11.lastIndexOf(u':'); colon >= 0) {
        QString host = x11.left(colon);
        if (host == u"unix")
            host.clear();
        QString server = x11.mid(colon + 1);
        if (const qsizetype dot = server.indexOf(u'.'); dot >= 0)
            server.truncate(dot);
        x11 = host + u':' + server;
    }
    return QStringLiteral("x11=") + x11 + QStringLiteral("\nwayland=")
           + environment.value(QStringLiteral("WAYLAND_DISPLAY")).trimmed();
}

QString SingleCopyGuard::lockFileName(const QString &caption, const QString &display)
{
    return nameFor(caption, display) + QStringLiteral(".lock");
}

QString SingleCopyGuard::socketFileName(const QString &caption, const QString &display)
{
    return nameFor(caption, display) + QStringLiteral(".socket");
}

bool SingleCopyGuard::openRuntimeDirectory()
{
    directory_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (directory_.isEmpty())
        directory_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const auto refuse = [&](const QString &why) {
        qWarning("No single-copy check: the runtime directory \"%s\" %s.", qUtf8Printable(directory_),
                 qUtf8Printable(why));
        return false;
    };
    if (directory_.isEmpty())
        return refuse(QStringLiteral("is not set"));
    if (!QDir::isAbsolutePath(directory_))
        return refuse(QStringLiteral("is not an absolute path"));

    // Checked on the open directory, not on its name, so that what was
    // checked is what the lock file is made in.
    directoryFd_.reset(
        ::open(QFile::encodeName(directory_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directoryFd_.isValid())
        return refuse(QStringLiteral("cannot be opened as a directory (%1)").arg(systemError(errno)));
    struct stat status {};
    if (::fstat(directoryFd_.get(), &status) != 0)
        return refuse(QStringLiteral("cannot be examined (%1)").arg(systemError(errno)));
    if (status.st_uid != ::geteuid())
        return refuse(QStringLiteral("belongs to another user"));
    if ((status.st_mode & 0777) != 0700)
        return refuse(QStringLiteral("has mode %1, not 0700").arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')));

    lockFd_.reset(::openat(directoryFd_.get(), QFile::encodeName(lockName_).constData(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!lockFd_.isValid())
        return refuse(QStringLiteral("does not let the lock file be opened (%1)").arg(systemError(errno)));
    if (::fstat(lockFd_.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return refuse(QStringLiteral("holds a lock file that is not a file of this user"));
    return true;
}

SingleCopyGuard::Outcome SingleCopyGuard::claim()
{
    if (!openRuntimeDirectory())
        return Outcome::Run;
    const QDeadlineTimer deadline(kWaitForRunningCopyMs);
    for (;;) {
        if (::flock(lockFd_.get(), LOCK_EX | LOCK_NB) == 0) {
            running_ = true;
            return Outcome::Run;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            qWarning("No single-copy check: the lock file cannot be locked (%s).", qUtf8Printable(systemError(errno)));
            return Outcome::Run;
        }
        // The lock is held; its holder may be still starting, or just ending,
        // so keep trying both until one of them answers.
        if (askRunningCopy(deadline))
            return Outcome::RunningCopyShown;
        if (deadline.hasExpired())
            break;
        QThread::msleep(kPollIntervalMs);
    }
    // Ending quietly would read as success although nothing came to the front.
    std::fprintf(stderr,
                 "Vekora3: another copy runs for this user and display but did not answer within %d seconds; "
                 "its window was not brought to the front.\n",
                 kWaitForRunningCopyMs / 1000);
    return Outcome::RunningCopySilent;
}

bool SingleCopyGuard::askRunningCopy(const QDeadlineTimer &deadline) const
{
    const QByteArray path = QFile::encodeName(directory_ + u'/' + socketName_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isValid())
        return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    if (::send(socket.get(), showRequest.constData(), size_t(showRequest.size()), MSG_NOSIGNAL) != showRequest.size())
        return false;

    QByteArray answer;
    while (answer.size() < showAnswer.size()) {
        pollfd readable{socket.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[16];
        const size_t wanted = std::min(sizeof buffer, size_t(showAnswer.size() - answer.size()));
        const ssize_t n = ::recv(socket.get(), buffer, wanted, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        answer.append(buffer, n);
    }
    return answer == showAnswer;
}

void SingleCopyGuard::listen()
{
    if (!running_ || server_)
        return;
    // What a killed copy left behind; only the lock holder may take it away.
    ::unlinkat(directoryFd_.get(), QFile::encodeName(socketName_).constData(), 0);

    // No socket options: with them Qt binds elsewhere and renames over the
    // name, which would replace another listener instead of failing.
    server_ = new QLocalServer(this);
    if (!server_->listen(directory_ + u'/' + socketName_)) {
        qWarning("No single-copy check: cannot listen at \"%s\" (%s).", qUtf8Printable(directory_ + u'/' + socketName_),
                 qUtf8Printable(server_->errorString()));
        stopListening();
        // Held by a copy nobody can reach, the lock would only keep every
        // later start waiting for an answer that never comes.
        giveUpLock();
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server_->nextPendingConnection())
            serve(client);
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SingleCopyGuard::stopListening);
}

void SingleCopyGuard::serve(QLocalSocket *client)
{
    client->setReadBufferSize(showRequest.size());
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    const auto drop = [client] {
        client->abort();
        client->deleteLater();
    };
    // A client that sends too little is not waited for.
    QTimer::singleShot(kClientTimeoutMs, client, drop);
    const auto read = [this, client, drop] {
        if (client->bytesAvailable() < showRequest.size())
            return;
        client->disconnect(this);
        if (client->read(showRequest.size()) != showRequest)
            return drop();
        bringWindowForward();
        // Left for the client to close (or the timeout): closing here with
        // bytes of the client's still unread would reset the connection, and
        // the answer could be lost with it.
        client->write(showAnswer);
        client->flush();
    };
    connect(client, &QLocalSocket::readyRead, this, read);
    read();
}

void SingleCopyGuard::setWindow(QWidget *window)
{
    window_ = window;
    if (window)
        window->installEventFilter(this);
}

void SingleCopyGuard::bringWindowForward()
{
    if (window_ && window_->isVisible())
        SetForegroundWindow(window_);
    else
        forwardPending_ = true;
}

bool SingleCopyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Show && forwardPending_) {
        forwardPending_ = false;
        // Once the window system has the window: a request made before would be lost.
        QTimer::singleShot(0, this, [this] { SetForegroundWindow(window_); });
    }
    return QObject::eventFilter(watched, event);
}

void SingleCopyGuard::giveUpLock()
{
    lockFd_.reset();
    running_ = false;
}

void SingleCopyGuard::stopListening()
{
    delete server_;
    server_ = nullptr;
}

void SetForegroundWindow(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    window->raise();
    window->activateWindow();
}

#include "SingleCopy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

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
// Later starts that come at once wait to be accepted instead of being refused:
// a refused start tries again, but only until its deadline.
constexpr int kListenBacklog = 50;

QString nameFor(const QString &caption, const QString &display)
{
    const QByteArray digest =
        QCryptographicHash::hash(caption.toCaseFolded().toUtf8() + '\0' + display.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("vekora3-") + QString::fromLatin1(digest.left(16).toHex());
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// False when the path does not fit into a socket's address with its ending zero.
bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// One later start's connection: its request is read, never more of it than
// the proper request's length, and answered once. Anything else, or too
// little in time, drops the connection.
class Client : public QObject {
public:
    Client(FileDescriptor socket, std::function<void()> onRequest, QObject *parent)
        : QObject(parent), socket_(std::move(socket)), notifier_(socket_.get(), QSocketNotifier::Read),
          onRequest_(std::move(onRequest))
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Client::readable);
        QTimer::singleShot(kClientTimeoutMs, this, &Client::drop);
    }

private:
    void readable()
    {
        char buffer[4096];
        // Once answered, whatever comes is read only to see the client close.
        const size_t wanted = answered_ ? sizeof buffer : size_t(SingleCopyGuard::showRequest.size() - request_.size());
        const ssize_t n = ::recv(socket_.get(), buffer, wanted, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0)
            return drop();
        if (answered_)
            return;
        request_.append(buffer, n);
        if (request_.size() < SingleCopyGuard::showRequest.size())
            return;
        if (request_ != SingleCopyGuard::showRequest)
            return drop();
        answered_ = true;
        onRequest_();
        // A client gone by now must not end this copy with SIGPIPE. The
        // connection is left for the client to close (or the timeout):
        // closing it here with bytes of the client's still unread would reset
        // it, and the answer could be lost with it.
        const auto &answer = SingleCopyGuard::showAnswer;
        if (::send(socket_.get(), answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) != answer.size())
            drop();
    }

    void drop()
    {
        notifier_.setEnabled(false);
        socket_.reset();
        deleteLater();
    }

    FileDescriptor socket_;
    QSocketNotifier notifier_;
    std::function<void()> onRequest_;
    QByteArray request_;
    bool answered_ = false;
};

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
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(directory_ + u'/' + socketName_), address))
        return false;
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
    if (!running_ || listenFd_.isValid())
        return;
    const QString path = directory_ + u'/' + socketName_;
    const QByteArray name = QFile::encodeName(socketName_);
    const auto fail = [&](const QString &why) {
        qWarning("No single-copy check: cannot listen at \"%s\" (%s).", qUtf8Printable(path), qUtf8Printable(why));
        // Held by a copy nobody can reach, the lock would only keep every
        // later start waiting for an answer that never comes.
        giveUpLock();
    };
    // What a killed copy left behind; only the lock holder may take it away.
    ::unlinkat(directoryFd_.get(), name.constData(), 0);

    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(path), address))
        return fail(QStringLiteral("the path is too long for a socket"));
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isValid())
        return fail(systemError(errno));
    // Bound at the name itself, not made elsewhere and renamed over it: a
    // listener already there makes this fail instead of being replaced. The
    // file's mode comes from the umask, as any file's; the private directory
    // around it is what keeps others out.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(systemError(errno));
    if (::listen(socket.get(), kListenBacklog) != 0) {
        const int error = errno;
        ::unlinkat(directoryFd_.get(), name.constData(), 0);
        return fail(systemError(error));
    }
    listenFd_ = std::move(socket);
    listener_ = new QSocketNotifier(listenFd_.get(), QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleCopyGuard::acceptClients);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SingleCopyGuard::stopListening);
}

void SingleCopyGuard::acceptClients()
{
    for (;;) {
        FileDescriptor client(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (client.isValid()) {
            serve(std::move(client));
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: the waiting connection stays, and
        // would wake the loop again at once, over and over.
        qWarning("Single-copy check: stopped answering later starts (%s).", qUtf8Printable(systemError(errno)));
        return stopListening();
    }
}

void SingleCopyGuard::serve(FileDescriptor client)
{
    const auto request = [this] { bringWindowForward(); };
    new Client(std::move(client), request, listener_);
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
    if (!listenFd_.isValid())
        return;
    // Later, not now: this may run inside the notifier's own signal.
    listener_->setEnabled(false);
    listener_->deleteLater();
    listener_ = nullptr;
    listenFd_.reset();
    // The lock is still held here: nobody else can have taken the name over.
    ::unlinkat(directoryFd_.get(), QFile::encodeName(socketName_).constData(), 0);
}

void SetForegroundWindow(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    window->raise();
    window->activateWindow();
}

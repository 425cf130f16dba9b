// Start-up as the user meets it, on the real program: one copy per user and
// display, what a later start does, how a copy ends (from its start-up boxes
// too), who else can reach the name the copies meet at, what Qt's own options
// do; and the last-resort box of a start-up that cannot make its window.
#include "Unit1.h"
#include "support/Unprivileged.h"
#include "Exceptions.h"
#include "FatalError.h"
#include "SingleCopy.h"
#include "TApplication.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A failure of the data layer's component object, as the window's
// construction may meet it.
class EOleSysError : public Exception {
    using Exception::Exception;
};

namespace {

// The build defines VEKORA3_PATH as a quoted literal; QStringLiteral accepts nothing else. Every
// copy that the tests start is this program.
const QString kProgram = QStringLiteral(VEKORA3_PATH);
// A data-access engine that is installed but broken: it cannot be initialised.
const QString kBrokenEngine = QStringLiteral(BROKEN_ENGINE_PATH);
// A relative name, looked up in a copy's working directory. A test that makes a directory of this
// name there keeps the copy from creating the file and so brings up the start-up error box.
const QString kFile = QStringLiteral("`tmp.dll");
// The display the copies of a test are started on, unless it says otherwise.
const QString kDisplay = QStringLiteral(":7");
// For what must happen "eventually", on a loaded machine.
constexpr int kEventuallyMs = 30000;
// A later start must be over this quickly once a copy runs.
constexpr qint64 kSecondStartMs = 1000;

// A file that cannot be opened gives a marker instead of an empty array, so a missing file cannot
// pass for an empty one in a comparison. A directory at that path gives the marker too.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What shows that nobody wrote a file: the same file, not only the same bytes.
struct FileStamp {
    // False after any failure of stat. Two stamps of missing files compare equal, so a caller that
    // needs a file to be there has to check this field as well.
    bool exists = false;
    // Tells a file that was replaced by another from one left alone, even when both hold the same
    // bytes.
    quint64 inode = 0;
    qint64 size = 0;
    // Seconds and nanoseconds joined in one number, so that a rewrite within the same second still
    // shows.
    qint64 modifiedNs = 0;
    QByteArray content;
    // Compares all five fields, so a rewrite with identical bytes still makes two stamps differ
    // through the time or the inode.
    bool operator==(const FileStamp &) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints its text on a mismatch.
// Qt Test frees the buffer with delete[], which is why it comes from qstrdup. The content is
// compared but not printed.
char *toString(const FileStamp &stamp)
{
    return qstrdup(qPrintable(stamp.exists ? QStringLiteral("inode %1, %2 bytes, modified at %3 ns")
                                                 .arg(stamp.inode)
                                                 .arg(stamp.size)
                                                 .arg(stamp.modifiedNs)
                                           : QStringLiteral("no file")));
}

// Follows symbolic links, as stat does. A directory can be stamped too: its content is then the
// marker from Contents, which is what the start-up box row of the second-start test relies on.
FileStamp Stamp(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // The values stand in the order of the struct's fields. A time of 2 s and 5 ns becomes
    // 2'000'000'005.
    return {true, quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, Contents(path)};
}

// System is needed to list sockets and Hidden to list dot files; without them something left in a
// directory could go unseen. The list is sorted by name, so two lists can be compared directly. A
// directory that does not exist gives an empty list.
QStringList Entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The umask may take bits away from the mode given to mkdir, so chmod sets exactly 0700
// afterwards. An existing directory makes mkdir fail and the result false.
bool MakePrivateDirectory(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0
           && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// What has come in so far; nothing once the socket is closed.
QByteArray Received(QLocalSocket &socket) { return socket.isOpen() ? socket.readAll() : QByteArray(); }

// Sends a request as a later start would, and returns what comes back: an
// answer as long as the proper one, or less if the other side closes first.
QByteArray Ask(const QString &socketPath, const QByteArray &request = SingleCopyGuard::showRequest)
{
    // The socket lives only for this call, so the connection is closed on return, whether or not
    // an answer came.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    // One limit of five seconds for the whole answer, not for each read, so a peer that sends byte
    // by byte cannot prolong the loop.
    const QDeadlineTimer deadline(5000);
    while (socket.state() == QLocalSocket::ConnectedState && answer.size() < SingleCopyGuard::showAnswer.size()
           && !deadline.hasExpired()) {
        // Short waits let the loop look at the connection's state and the deadline again every 100
        // ms at the latest.
        socket.waitForReadyRead(100);
        answer += Received(socket);
    }
    // Bytes may have arrived together with the disconnection that ended the loop, so the buffer is
    // read once more.
    return answer + Received(socket);
}

// The lock file of the copies, held as the running copy holds it.
class LockHolder {
public:
    // The file is created if it is missing, but the lock is not taken yet. O_CLOEXEC matters: a
    // flock belongs to the open file, so a started copy that inherited the descriptor would keep
    // the lock alive after this object is gone.
    explicit LockHolder(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
    }
    // Closing the descriptor releases the lock; the file itself stays in the directory.
    ~LockHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // LOCK_NB makes this return false at once when somebody else holds the lock, instead of
    // blocking the test. It is false too when the file could not be opened.
    bool Lock() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    // Negative when the open failed; both Lock and the destructor check for that.
    int fd_;
};

// What another user tries against the name of a victim's copies.
enum class Attack { CreateLock, TakeLock, Listen, Connect, RemoveSocket };

// Tries one step at a socket path and closes the socket again: bind, which creates the name in the
// directory, or connect. Returns what the call returned, with errno as the call left it.
int UnixSocketAt(const QByteArray &path, bool listen)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero have to fit into sun_path, 108 bytes on Linux, so 107 bytes is
    // the longest accepted. A longer path returns -1 without setting errno, and Try, which cleared
    // errno first, then reports a refusal that was not about permission.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    // The closing zero is already there, because the address was zero-initialised.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    const int rc = listen ? ::bind(fd, raw, sizeof address) : ::connect(fd, raw, sizeof address);
    // close may overwrite errno, and Try judges the attempt by it, so the value is kept across the
    // call and put back.
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
}

// Empty when the attempt was refused for want of permission, as it must be.
QString Try(Attack attack, const QByteArray &lockPath, const QByteArray &socketPath)
{
    // Clears what an earlier call left behind, so that an old EACCES cannot count as a refusal of
    // this attempt.
    errno = 0;
    int rc = -1;
    switch (attack) {
    // Both outcomes of O_CREAT count: opening the file that is there and making a new one need at
    // least search permission on the directory.
    case Attack::CreateLock: rc = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0666); break;
    case Attack::TakeLock:
        // Reading is enough here, since flock takes an exclusive lock on a descriptor opened in
        // any mode. If the open fails, its -1 and its errno go to the checks below.
        rc = ::open(lockPath.constData(), O_RDONLY);
        if (rc >= 0)
            rc = ::flock(rc, LOCK_EX | LOCK_NB);
        break;
    case Attack::Listen: rc = UnixSocketAt(socketPath, true); break;
    case Attack::Connect: rc = UnixSocketAt(socketPath, false); break;
    // Removing a name needs permission on the directory, not on the socket, so this attempt tests
    // the directory's mode.
    case Attack::RemoveSocket: rc = ::unlink(socketPath.constData()); break;
    }
    // open returns a descriptor and the other calls return 0 on success, so every value from 0 up
    // means that the attempt got through.
    if (rc >= 0)
        return QStringLiteral("the attempt succeeded");
    // Other errors are not good enough. ENOENT, for example, would mean that the directory could
    // be searched and the name just was not there at the moment.
    if (errno != EACCES)
        return QStringLiteral("refused, but not for want of permission: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Turns the text in a test row into a real exception of that type, so that the code under test has
// to find out the type's name from the exception itself.
std::exception_ptr Failure(const QString &kind, const QString &message)
{
    if (kind == QLatin1String("EOleSysError"))
        return std::make_exception_ptr(EOleSysError(message));
    if (kind == QLatin1String("EDatabaseError"))
        return std::make_exception_ptr(EDatabaseError(message));
    // The message goes over as UTF-8, the encoding toStdString uses.
    if (kind == QLatin1String("std::runtime_error"))
        return std::make_exception_ptr(std::runtime_error(message.toStdString()));
    // Any other kind, such as "int" in the test rows, becomes a plain number. The message is
    // dropped, because an int cannot carry one.
    return std::make_exception_ptr(42);
}

// An X server of the test's own, for what only a window system shows: which
// windows a copy has open, and a key pressed in one of them.
class XServer {
public:
    // Starts Xvfb on a display number it picks itself and accepts it only after a client has
    // talked to it. After three failed attempts Display() stays empty, and callers have to check
    // for that.
    XServer()
    {
        // Servers that start side by side may race for a display number; one
        // that lost it ends, and another is started.
        for (int attempt = 0; attempt < 3 && display_.isEmpty(); ++attempt) {
            // Ends the server of a failed attempt before the same QProcess is started again. On
            // the first round nothing runs and the call returns at once.
            Stop();
            server_.setProgram(QStringLiteral("Xvfb"));
            // With "-displayfd 1" the server looks for a free display and writes its number and a
            // newline to standard output when it is ready for clients.
            server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
            server_.start();
            QByteArray number;
            const QDeadlineTimer deadline(kEventuallyMs);
            // The newline marks the number as complete. Without waiting for it, "12" could be read
            // as "1" when the digits arrive in two pieces. A server that ends early stops the loop
            // before the deadline.
            while (!number.endsWith('\n') && server_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                server_.waitForReadyRead(100);
                number += server_.readAllStandardOutput();
            }
            // For "99\n" the display becomes ":99".
            if (number.endsWith('\n'))
                display_ = u':' + QString::fromLatin1(number.trimmed());
            // Asks the display for its size, which only works once it answers clients. Run needs
            // display_ to be set already; a wrong or empty reply clears it again, so that the loop
            // makes another attempt. A missing xdotool also ends here, as its output is empty.
            if (!display_.isEmpty() && Run({QStringLiteral("getdisplaygeometry")}).trimmed() != u"1024 768")
                display_.clear();
        }
    }
    ~XServer() { Stop(); }
    // Empty when no server could be started.
    const QString &Display() const { return display_; }
    // Reading takes the text out of the process, so a second call returns only what came after the
    // first.
    QString Errors() { return QString::fromLocal8Bit(server_.readAllStandardError()); }

    // The pattern "." matches every visible window whose title has at least one character, and
    // "%@" makes xdotool print the titles of all matches, one per line. The list is empty when no
    // window is visible or xdotool fails.
    QStringList VisibleTitles() const
    {
        return Run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("."), QStringLiteral("getwindowname"), QStringLiteral("%@")})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Return, typed into the visible window of that title, as a user would.
    void PressReturnIn(const QString &title) const
    {
        // The title becomes a regular expression, anchored at both ends so that a longer title
        // containing it does not match. "%1" is xdotool's notation for the first window found, not
        // a placeholder of QString. "--sync" waits until the window has the focus, because the key
        // goes to whichever window has it at that moment.
        Run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + title + u'$',
             QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("%1"), QStringLiteral("key"),
             QStringLiteral("Return")});
    }

private:
    // Runs one xdotool command and returns its output, which may be partial or empty if the
    // command failed or was killed after the time limit. Callers judge by the text alone.
    QString Run(const QStringList &arguments) const
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child only; the test process keeps its own display.
        environment.insert(QStringLiteral("DISPLAY"), display_);
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), arguments);
        if (!xdotool.waitForFinished(kEventuallyMs))
            xdotool.kill();
        return QString::fromUtf8(xdotool.readAllStandardOutput());
    }

    // Asks the server to end first, so that it can remove the files it keeps for its display, and
    // kills it only if it does not. Calling this with no server running does nothing.
    void Stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(kEventuallyMs)) {
            server_.kill();
            server_.waitForFinished(kEventuallyMs);
        }
    }

    QProcess server_;
    // A colon and a number once the server has been checked, and empty at all other times. The
    // constructor's loop runs on as long as it is empty.
    QString display_;
};

}  // namespace

// Needed for a test-data column and QFETCH of this type. It has to stand outside the unnamed
// namespace, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Attack)

class StartupTest : public QObject {
    Q_OBJECT

    TApplication application_;
    // What a complete file must contain. It is read from the resource linked into the test, so the
    // program's output is compared with the source and not with an earlier output.
    QByteArray embedded_;
    // The title of the real main window, from which the lock's and the socket's names are derived.
    QString caption_;
    // The display as SingleCopyGuard names it for the default environment, not the raw value of
    // DISPLAY. Names for other displays have to be computed from their own environments.
    QString display_;

    // Each test's own directories: the current directory of its copies and a
    // private runtime directory, so that tests can run side by side.
    std::unique_ptr<QTemporaryDir> root_;
    QString work_;
    // Has mode 0700. The copies get it as XDG_RUNTIME_DIR and put their lock file and socket
    // there.
    QString runtime_;
    // Owns every process a test has started. The plain pointers handed out stay valid while the
    // vector grows, since only the unique_ptr elements move, and they end with cleanup.
    std::vector<std::unique_ptr<QProcess>> copies_;

    QString File() const { return QDir(work_).filePath(kFile); }
    QString LockPath(const QString &directory) const
    {
        return QDir(directory).filePath(SingleCopyGuard::lockFileName(caption_, display_));
    }
    // Takes the display as a parameter for the tests that run copies on several displays; the
    // shorter overload uses the default one.
    QString SocketPath(const QString &directory, const QString &display) const
    {
        return QDir(directory).filePath(SingleCopyGuard::socketFileName(caption_, display));
    }
    QString SocketPath(const QString &directory) const { return SocketPath(directory, display_); }

    // Builds on the test's own environment and replaces whatever would influence where the copies
    // meet.
    static QProcessEnvironment Environment(const QString &runtimeDirectory, const QString &display = kDisplay,
                                           const QString &waylandDisplay = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform does not connect to an X server, so ":7" need not exist: here
        // DISPLAY only tells the copies which display they belong to.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
        environment.insert(QStringLiteral("DISPLAY"), display);
        // The session that runs the tests may have a Wayland display of its own, which would
        // otherwise change the names the copies use.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!waylandDisplay.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        return environment;
    }
    QProcessEnvironment Environment() const { return Environment(runtime_); }

    // Returns without waiting for the process to run; a start that failed shows later as
    // NotRunning. The process keeps its own working directory, which decides where its file is
    // written.
    QProcess *Start(const QString &directory, const QProcessEnvironment &environment, const QStringList &arguments = {})
    {
        auto copy = std::make_unique<QProcess>();
        copy->setProgram(kProgram);
        copy->setArguments(arguments);
        copy->setWorkingDirectory(directory);
        copy->setProcessEnvironment(environment);
        copy->start();
        // Handed over before any check is made, so that cleanup ends the copy even when a failed
        // check leaves the test early.
        copies_.push_back(std::move(copy));
        return copies_.back().get();
    }
    QProcess *Start() { return Start(work_, Environment()); }

    // Whether the copy runs its loop and answers later starts.
    static bool Serving(const QString &socketPath, QProcess *copy)
    {
        const QDeadlineTimer deadline(kEventuallyMs);
        while (!deadline.hasExpired()) {
            // A copy that has ended will not answer any more, so the caller learns of it at once
            // instead of after 30 seconds.
            if (copy->state() == QProcess::NotRunning)
                return false;
            // Each probe is a genuine show request, and only the complete answer counts. A copy
            // that has not opened its socket yet gives an empty result and is asked again.
            if (Ask(socketPath) == SingleCopyGuard::showAnswer)
                return true;
            // Besides pausing, this runs the test's event loop, which is what updates the state of
            // the QProcess checked at the top of the loop.
            QTest::qWait(50);
        }
        return false;
    }

    // Starts a copy as the user would a second time; how long it took from
    // its start to its end.
    qint64 StartToEnd(QProcess *&copy, const QString &directory, const QProcessEnvironment &environment)
    {
        // The time includes loading the program, as the user would feel it. A copy that does not
        // end yields about 30000 ms, so the callers' limit of 1000 ms fails without a separate
        // check. The process is passed back through the reference so that its exit code can be
        // examined.
        QElapsedTimer clock;
        clock.start();
        copy = Start(directory, environment);
        copy->waitForFinished(kEventuallyMs);
        return clock.elapsed();
    }

    // All the copy has said so far: a failure's description is made even
    // when the check holds, so reading must not lose what it read.
    QHash<const QProcess *, QString> errors_;
    // Appends whatever is new and returns a copy of the whole text, so it can be called any number
    // of times in one test.
    QString Errors(QProcess *copy) { return errors_[copy] += QString::fromLocal8Bit(copy->readAllStandardError()); }

private slots:
    void initTestCase()
    {
        // This resource holds the bytes that the program writes to its file at start-up.
        QFile resource(QStringLiteral(":/RCDATA/1"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        embedded_ = resource.readAll();
        QVERIFY(!embedded_.isEmpty());
        // A temporary window, destroyed at the end of the statement, supplies the caption, so the
        // test holds no second spelling of it.
        caption_ = TForm1().windowTitle();
        QVERIFY(!caption_.isEmpty());
        // Computed from the environment the copies get, not from the test's own, so that the names
        // worked out here match theirs.
        display_ = SingleCopyGuard::display(Environment(QString()));
    }

    void init()
    {
        // A fresh root for each test and each data row, so no lock, socket or file from an earlier
        // one can influence it.
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        // Others may pass through, so that only the runtime directory's own
        // mode keeps them out.
        QCOMPARE(::chmod(QFile::encodeName(root_->path()).constData(), 0711), 0);
        work_ = root_->filePath(QStringLiteral("work"));
        runtime_ = root_->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(work_));
        // Made with an exact mode because the copies skip the check for a running copy in a
        // directory that others can enter or read, as a later test shows.
        QVERIFY(MakePrivateDirectory(runtime_));
    }

    // Qt Test runs this after failed tests too. The copies have to be gone before the directories
    // are removed, or they could still be writing there.
    void cleanup()
    {
        for (const auto &copy : copies_) {
            if (copy->state() != QProcess::NotRunning) {
                // Killed rather than asked, since a copy may be waiting in a box or be stuck
                // because of the very failure that was found.
                copy->kill();
                copy->waitForFinished(kEventuallyMs);
            }
        }
        copies_.clear();
        // The texts are stored by the address of the process, and a process of the next test may
        // get the same address.
        errors_.clear();
        root_.reset();
    }

    void firstStartShouldWriteDirectoryAndRunUnderWindowCaption()
    {
        QProcess *first = Start();
        // Waiting for an answer first makes sure that start-up has gone as far as a running loop,
        // so the checks that follow do not race with the writing of the file.
        QVERIFY2(Serving(SocketPath(runtime_), first), qPrintable(Errors(first)));
        QCOMPARE(Contents(File()), embedded_);
        QCOMPARE(first->state(), QProcess::Running);
        // The copies meet under the window's own caption: the main program's
        // literal and the caption must not drift apart.
        QStringList expected{SingleCopyGuard::lockFileName(caption_, display_),
                             SingleCopyGuard::socketFileName(caption_, display_)};
        // Entries returns its list sorted, and the test does not assume which of the two names
        // comes first.
        expected.sort();
        // Compares the whole list, so any additional file that a copy leaves in the runtime
        // directory fails the test too.
        QCOMPARE(Entries(runtime_), expected);
    }

    // Started as "prlimit --fsize" or "ulimit -f" would start it: the copy of
    // the directory fails at the limit, which the user is told, and the window
    // still opens.
    void shouldReportWriteFailureAndOpenWindowUnderFileSizeLimit()
    {
        // Has to be smaller than the embedded data, or the limit would not be reached and no box
        // would open.
        constexpr rlim_t kLimit = 100'000;
        XServer x;
        QVERIFY2(!x.Display().isEmpty(), "no X server (Xvfb) could be started");
        QProcessEnvironment environment = Environment();
        // The offscreen platform set by Environment would show nothing to the X server, so this
        // copy has to use the real X platform and the display started above.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x.Display());
        // Built by hand instead of through Start, because the child modifier has to be in place
        // before the process starts.
        auto process = std::make_unique<QProcess>();
        QProcess *copy = process.get();
        copies_.push_back(std::move(process));
        copy->setProgram(kProgram);
        copy->setWorkingDirectory(work_);
        copy->setProcessEnvironment(environment);
        // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
        // The limit and the unblocked signal survive the exec. Lowering the hard limit as well
        // keeps an unprivileged program from raising its own limit again.
        copy->setChildProcessModifier([] {
            const rlimit limit{kLimit, kLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The signal as a shell hands it on: its default action, not blocked.
            ::signal(SIGXFSZ, SIG_DFL);
            sigset_t unblocked;
            ::sigemptyset(&unblocked);
            ::sigaddset(&unblocked, SIGXFSZ);
            ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
        });
        copy->start();
        const QString box = QStringLiteral("Vekora 3");
        // Tells a copy killed by the signal from one that exited by itself. It is called again for
        // each check, so the text reflects the state at that moment.
        const auto ended = [&] {
            return QStringLiteral("the copy ended: %1, code %2. %3\nThe X server: %4")
                .arg(copy->exitStatus() == QProcess::CrashExit ? "killed" : "exited")
                .arg(copy->exitCode())
                .arg(Errors(copy), x.Errors());
        };

        // Stops waiting as soon as the copy ends, too; the next check then says which of the two
        // happened, with the exit status and the error output.
        QTRY_VERIFY_WITH_TIMEOUT(copy->state() == QProcess::NotRunning || x.VisibleTitles().contains(box),
                                 kEventuallyMs);
        QVERIFY2(copy->state() == QProcess::Running, qPrintable(ended()));
        // The box must be the only visible window: the main window is not shown before the box has
        // been answered.
        QCOMPARE(x.VisibleTitles(), QStringList{box});
        // The file must hold exactly the first 100,000 bytes, so the write went up to the limit
        // and failed there.
        QCOMPARE(Contents(File()), embedded_.left(kLimit));

        x.PressReturnIn(box);
        QTRY_VERIFY_WITH_TIMEOUT(copy->state() == QProcess::NotRunning || x.VisibleTitles().contains(caption_),
                                 kEventuallyMs);
        QVERIFY2(copy->state() == QProcess::Running, qPrintable(ended()));
        QCOMPARE(x.VisibleTitles(), QStringList{caption_});
        // Checked again with the window open: the incomplete file is neither removed nor written
        // anew after the error.
        QCOMPARE(Contents(File()), embedded_.left(kLimit));
    }

    void secondStartShouldEndAtOnceLeavingFirstUntouched_data()
    {
        // The first copy runs in work_ in every row; the columns choose where the second starts,
        // how the runtime directory is found and whether the first is held up by a box.
        QTest::addColumn<bool>("otherDirectory");
        QTest::addColumn<bool>("fallbackRuntime");
        QTest::addColumn<bool>("firstInStartupBox");
        QTest::newRow("in the same directory") << false << false << false;
        QTest::newRow("in another directory") << true << false << false;
        QTest::newRow("with no runtime directory set") << false << true << false;
        // The first cannot write its directory out: a directory stands in
        // the file's place, and its error box waits for an answer.
        QTest::newRow("while the first sits in its start-up error box") << true << false << true;
    }

    void secondStartShouldEndAtOnceLeavingFirstUntouched()
    {
        QFETCH(bool, otherDirectory);
        QFETCH(bool, fallbackRuntime);
        QFETCH(bool, firstInStartupBox);
        if (firstInStartupBox)
            QVERIFY(QDir(work_).mkdir(kFile));
        QProcessEnvironment environment = Environment();
        QString runtime = runtime_;
        if (fallbackRuntime) {
            // Qt's own fallback, under the temporary directory.
            const QString temp = root_->filePath(QStringLiteral("tmp"));
            // TMPDIR points inside the test's root, so the fallback directory does not collide
            // with a real one of the same user.
            QVERIFY(QDir().mkdir(temp));
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), temp);
            // Qt names the fallback directory after the effective user, so the name is looked up
            // the same way here.
            const passwd *user = ::getpwuid(::geteuid());
            QVERIFY(user);
            runtime = QDir(temp).filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
        }
        QProcess *first = Start(work_, environment);
        QVERIFY2(Serving(SocketPath(runtime), first), qPrintable(Errors(first)));
        const FileStamp before = Stamp(File());
        // Without this check, two stamps of a missing file would compare equal at the end and
        // prove nothing.
        QVERIFY(before.exists);
        const QStringList runtimeBefore = Entries(runtime);
        const QString secondDirectory = otherDirectory ? root_->filePath(QStringLiteral("other")) : work_;
        // mkpath also succeeds for a directory that exists, which covers the rows where both
        // copies share work_.
        QVERIFY(QDir().mkpath(secondDirectory));
        const QStringList secondBefore = Entries(secondDirectory);

        QProcess *second = nullptr;
        // The second start gets exactly the environment of the first, so both derive the same
        // meeting place.
        const qint64 took = StartToEnd(second, secondDirectory, environment);

        QCOMPARE(second->state(), QProcess::NotRunning);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // Handing over to a running copy counts as success, so the exit code is 0.
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(took < kSecondStartMs, qPrintable(QStringLiteral("the second start took %1 ms").arg(took)));
        QCOMPARE(first->state(), QProcess::Running);
        // Inode and modification time are compared as well, so rewriting the file with the same
        // bytes would be noticed.
        QCOMPARE(Stamp(File()), before);
        QCOMPARE(Entries(secondDirectory), secondBefore);
        // The later start must neither remove the first copy's lock file and socket nor leave
        // files of its own.
        QCOMPARE(Entries(runtime), runtimeBefore);
        // The first must not only be alive but still answer, in the box row from the box's own
        // loop.
        QVERIFY(Serving(SocketPath(runtime), first));
    }

    void shouldLeaveExactlyOneRunningWhenTwelveStartAtOnce()
    {
        std::vector<QProcess *> starts;
        for (int i = 0; i < 12; ++i)
            starts.push_back(Start());
        const auto ended = [&] {
            return std::count_if(starts.begin(), starts.end(),
                                 [](QProcess *copy) { return copy->state() == QProcess::NotRunning; });
        };
        // Waits for "at least 11" and not for "exactly 11": if all twelve ended, the condition
        // holds at once and the next line fails without waiting out the minute.
        QTRY_VERIFY_WITH_TIMEOUT(ended() >= 11, 2 * kEventuallyMs);
        QCOMPARE(ended(), 11);
        // Surely set by the loop below, because exactly eleven of the twelve have ended at this
        // point.
        QProcess *survivor = nullptr;
        for (QProcess *copy : starts) {
            if (copy->state() != QProcess::NotRunning) {
                survivor = copy;
                continue;
            }
            QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
            QVERIFY2(copy->exitCode() == 0, qPrintable(Errors(copy)));
        }
        QVERIFY(Serving(SocketPath(runtime_), survivor));
        // The eleven others must not have damaged the file, although all twelve share one working
        // directory.
        QCOMPARE(Contents(File()), embedded_);
    }

    void nextStartShouldRunAfterCopyEnded_data()
    {
        // Held as int because the signal constants are plain numbers; whileServing says whether
        // the signal waits for a copy that answers or comes as soon as its file exists.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("whileServing");
        QTest::newRow("killed while serving") << int(SIGKILL) << true;
        QTest::newRow("killed while writing the directory") << int(SIGKILL) << false;
        QTest::newRow("terminated") << int(SIGTERM) << true;
        QTest::newRow("interrupted") << int(SIGINT) << true;
        QTest::newRow("hung up") << int(SIGHUP) << true;
    }

    void nextStartShouldRunAfterCopyEnded()
    {
        QFETCH(int, signal);
        QFETCH(bool, whileServing);
        QProcess *first = Start();
        if (whileServing)
            QVERIFY2(Serving(SocketPath(runtime_), first), qPrintable(Errors(first)));
        else
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(File()), kEventuallyMs);

        // Sent with kill and not through QProcess, which offers only SIGTERM and SIGKILL, so that
        // SIGINT and SIGHUP can be tested the same way.
        QCOMPARE(::kill(pid_t(first->processId()), signal), 0);
        QVERIFY(first->waitForFinished(kEventuallyMs));
        // SIGKILL cannot be handled, so the copy has no chance to tidy up: its socket file stays,
        // while the kernel releases its lock.
        if (signal == SIGKILL) {
            QCOMPARE(first->exitStatus(), QProcess::CrashExit);
            if (whileServing)  // what the killed copy left: the next start must not be misled by it
                QVERIFY(QFileInfo::exists(SocketPath(runtime_)));
        } else {
            // As a close of the window: the loop ends, the window is
            // destroyed, and the directory stays on disk.
            QCOMPARE(first->exitStatus(), QProcess::NormalExit);
            QVERIFY2(first->exitCode() == 0, qPrintable(Errors(first)));
            QCOMPARE(Contents(File()), embedded_);
        }

        QProcess *next = Start();
        QVERIFY2(Serving(SocketPath(runtime_), next), qPrintable(Errors(next)));
        // In the row killed during writing the old file may be incomplete, so this also shows that
        // the next start writes it anew.
        QCOMPARE(Contents(File()), embedded_);
    }

    // A logout while a start-up box waits for its answer must end the copy
    // as it ends a running one. The copy answers a later start only from a
    // loop, and here the first loop it runs is its box's: once it answers,
    // the box is open.
    void shouldEndOnSignalWhileStartupBoxIsOpen_data()
    {
        QTest::addColumn<bool>("fatal");
        QTest::addColumn<int>("signal");
        // A copy stopped in the error box ends with 0 like a closed one, while a start that failed
        // for good reports 1 even if a signal closed its box.
        QTest::addColumn<int>("exitCode");
        // A directory stands in the file's place, so FormCreate cannot create it.
        QTest::newRow("error box, terminated") << false << int(SIGTERM) << 0;
        QTest::newRow("error box, interrupted") << false << int(SIGINT) << 0;
        QTest::newRow("error box, hung up") << false << int(SIGHUP) << 0;
        // The window cannot be built at all: its data-access engine is broken.
        QTest::newRow("fatal box, terminated") << true << int(SIGTERM) << 1;
        QTest::newRow("fatal box, hung up") << true << int(SIGHUP) << 1;
    }

    void shouldEndOnSignalWhileStartupBoxIsOpen()
    {
        QFETCH(bool, fatal);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QProcessEnvironment environment = Environment();
        // LD_PRELOAD puts the broken library before those the program would load itself, so the
        // failure needs no change to the installed system.
        if (fatal)
            environment.insert(QStringLiteral("LD_PRELOAD"), kBrokenEngine);
        else
            QVERIFY(QDir(work_).mkdir(kFile));
        QProcess *copy = Start(work_, environment);
        QVERIFY2(Serving(SocketPath(runtime_), copy), qPrintable(Errors(copy)));

        QCOMPARE(::kill(pid_t(copy->processId()), signal), 0);
        QVERIFY2(copy->waitForFinished(kEventuallyMs), "the copy went on after the signal");
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QVERIFY2(copy->exitCode() == exitCode, qPrintable(Errors(copy)));
        // The fatal start fails before anything is written, so the directory stays empty. In the
        // other rows the directory that blocks the file must still be there.
        if (fatal)
            QCOMPARE(Entries(work_), QStringList());
        else
            QVERIFY(QFileInfo(File()).isDir());
    }

    // A copy that holds the lock but cannot listen (here the runtime
    // directory's path is too long for a socket's name) must not keep later
    // starts waiting for it: they run copies of their own.
    void copyThatCannotListenShouldLetLaterStartsRun()
    {
        // A hundred letters on top of the root's path and the socket's name exceed the 108 bytes
        // that Linux allows; the check two lines below proves it for the actual path. The
        // directory itself stays usable, so the lock still works.
        const QString runtime = root_->filePath(QString(100, u'r'));
        QVERIFY(MakePrivateDirectory(runtime));
        QVERIFY(QFile::encodeName(SocketPath(runtime)).size() >= qsizetype(sizeof(sockaddr_un::sun_path)));
        QProcess *first = Start(work_, Environment(runtime));
        // It makes its window only after it tried to listen.
        QTRY_VERIFY_WITH_TIMEOUT(first->state() == QProcess::NotRunning || Contents(File()) == embedded_,
                                 kEventuallyMs);
        QVERIFY2(first->state() == QProcess::Running, qPrintable(Errors(first)));

        const QString other = root_->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkdir(other));
        // Started in a directory of its own, so that a file there can only come from this copy.
        QProcess *second = Start(other, Environment(runtime));
        const QString secondFile = QDir(other).filePath(kFile);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning || Contents(secondFile) == embedded_,
                                 kEventuallyMs);
        QVERIFY2(second->state() == QProcess::Running, qPrintable(Errors(second)));
        // The first copy must have survived the second, which runs beside it with the same runtime
        // directory.
        QCOMPARE(first->state(), QProcess::Running);
    }

    void shouldRunOneCopyPerDisplay_data()
    {
        // An empty Wayland value means that the variable is not set. The displays need not exist,
        // as the copies run on the offscreen platform.
        QTest::addColumn<QString>("firstDisplay");
        QTest::addColumn<QString>("firstWayland");
        QTest::addColumn<QString>("secondDisplay");
        QTest::addColumn<QString>("secondWayland");
        QTest::addColumn<bool>("bothRun");
        QTest::newRow("another X display") << ":7"
                                           << ""
                                           << ":8"
                                           << "" << true;
        QTest::newRow("another host's X display") << ":7"
                                                  << ""
                                                  << "elsewhere:7"
                                                  << "" << true;
        // The X display is the same in both environments, so the Wayland name alone must keep the
        // two copies apart.
        QTest::newRow("another Wayland display") << ":7"
                                                 << "wayland-7"
                                                 << ":7"
                                                 << "wayland-8" << true;
        QTest::newRow("the same X display") << ":7"
                                            << ""
                                            << ":7"
                                            << "" << false;
        // The part after the dot is a screen of the same X display, so ":7" and ":7.0" must lead
        // to one name.
        QTest::newRow("the same X display, its screen named") << ":7"
                                                              << ""
                                                              << ":7.0"
                                                              << "" << false;
        // "unix" as the host stands for the local machine in X display names, so "unix:7.0" is
        // ":7" again.
        QTest::newRow("the same X display, the local host named") << ":7"
                                                                  << ""
                                                                  << "unix:7.0"
                                                                  << "" << false;
        QTest::newRow("the same Wayland display") << ":7"
                                                  << "wayland-7"
                                                  << ":7"
                                                  << "wayland-7" << false;
    }

    void shouldRunOneCopyPerDisplay()
    {
        QFETCH(QString, firstDisplay);
        QFETCH(QString, firstWayland);
        QFETCH(QString, secondDisplay);
        QFETCH(QString, secondWayland);
        QFETCH(bool, bothRun);
        const QProcessEnvironment firstEnvironment = Environment(runtime_, firstDisplay, firstWayland);
        const QProcessEnvironment secondEnvironment = Environment(runtime_, secondDisplay, secondWayland);
        QProcess *first = Start(work_, firstEnvironment);
        // The socket's name depends on the display, so it is computed from this copy's environment
        // and not from the default one.
        QVERIFY2(Serving(SocketPath(runtime_, SingleCopyGuard::display(firstEnvironment)), first),
                 qPrintable(Errors(first)));
        const QString other = root_->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkdir(other));

        if (bothRun) {
            QProcess *second = Start(other, secondEnvironment);
            QVERIFY2(Serving(SocketPath(runtime_, SingleCopyGuard::display(secondEnvironment)), second),
                     qPrintable(Errors(second)));
            // A file of its own shows that the second really started up and was not answered by
            // the first.
            QCOMPARE(Contents(QDir(other).filePath(kFile)), embedded_);
        } else {
            QProcess *second = nullptr;
            const qint64 took = StartToEnd(second, other, secondEnvironment);
            QVERIFY2(took < kSecondStartMs, qPrintable(QStringLiteral("the second start took %1 ms").arg(took)));
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QVERIFY2(second->exitCode() == 0, qPrintable(Errors(second)));
            // An empty directory shows that the second ended before it got to writing the file.
            QCOMPARE(Entries(other), QStringList());
        }
        QCOMPARE(first->state(), QProcess::Running);
    }

    // The program reads no arguments: were Qt given them, each of these
    // would show (the first ends the start, the others make Qt complain).
    void shouldIgnoreQtOptionsOnCommandLine_data()
    {
        // The last argument of each row is a made-up value that Qt would repeat in its complaint;
        // the test looks for exactly that text in the error output.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("platform") << QStringList{"-platform", "vekora-no-such-platform"};
        QTest::newRow("style") << QStringList{"-style", "vekora-no-such-style"};
        QTest::newRow("style sheet") << QStringList{"-stylesheet", "vekora-no-such-style-sheet.qss"};
    }

    void shouldIgnoreQtOptionsOnCommandLine()
    {
        QFETCH(QStringList, arguments);
        QProcess *copy = Start(work_, Environment(), arguments);
        QVERIFY2(Serving(SocketPath(runtime_), copy), qPrintable(Errors(copy)));
        QCOMPARE(Contents(File()), embedded_);
        // Ended, so that everything it said is in.
        QCOMPARE(::kill(pid_t(copy->processId()), SIGTERM), 0);
        QVERIFY(copy->waitForFinished(kEventuallyMs));
        QCOMPARE(copy->exitCode(), 0);
        const QString errors = Errors(copy);
        // Only the made-up value is searched for, so unrelated messages of the platform do not
        // fail the test.
        QVERIFY2(!errors.contains(arguments.last()), qPrintable(errors));
    }

    void otherUserShouldNotReachTheName_data()
    {
        QTest::addColumn<Attack>("attack");
        // True when the attempt is made on the empty runtime directory, before any copy has put
        // its files there.
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("lock file planted before the start") << Attack::CreateLock << true;
        QTest::newRow("listener planted before the start") << Attack::Listen << true;
        QTest::newRow("lock taken while a copy runs") << Attack::TakeLock << false;
        QTest::newRow("listener while a copy runs") << Attack::Listen << false;
        QTest::newRow("request to the running copy") << Attack::Connect << false;
        QTest::newRow("socket removed while a copy runs") << Attack::RemoveSocket << false;
    }

    void otherUserShouldNotReachTheName()
    {
        QFETCH(Attack, attack);
        QFETCH(bool, beforeStart);
        // Changing to another user is possible only as root, so the test is skipped for everybody
        // else instead of passing without having tried.
        if (::geteuid() != 0)
            QSKIP("Acting as another user needs root.");
        const QByteArray lockPath = QFile::encodeName(LockPath(runtime_));
        const QByteArray socketPath = QFile::encodeName(SocketPath(runtime_));
        // The inner call makes the attempt under the other user's rights; the text from Try comes
        // back as the report.
        const auto attempt = [&] {
            return Unprivileged::runAsUnprivileged([&] { return Try(attack, lockPath, socketPath); });
        };

        QProcess *victim = nullptr;
        if (!beforeStart) {
            victim = Start();
            QVERIFY2(Serving(SocketPath(runtime_), victim), qPrintable(Errors(victim)));
        }
        const auto result = attempt();
        // Two separate questions: whether the attempt was carried out at all, and then whether it
        // was refused for want of permission. An empty report alone would not prove the first.
        QVERIFY2(result.completed, qPrintable(result.report));
        QVERIFY2(result.report.isEmpty(), qPrintable(result.report));
        if (beforeStart)
            victim = Start();
        // Whatever was tried, the copy must serve under its usual name, and the later start below
        // must still find it.
        QVERIFY2(Serving(SocketPath(runtime_), victim), qPrintable(Errors(victim)));
        QProcess *second = nullptr;
        QVERIFY(StartToEnd(second, work_, Environment()) < kSecondStartMs);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(victim->state(), QProcess::Running);
    }

    void shouldRunWithoutCheckInRuntimeDirectoryNotPrivate_data()
    {
        // The first two columns differ where the path handed to the copy is not the place where
        // the lock and the listener wait, as with the link and the relative path.
        QTest::addColumn<QString>("xdgRuntimeDir");
        QTest::addColumn<QString>("plantedIn");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        // plantedIn: where a fake running copy (lock held, listening) waits.
        QTest::newRow("open to everyone") << "open"
                                          << "open" << 0777 << false;
        QTest::newRow("open to the group") << "group"
                                           << "group" << 0770 << false;
        QTest::newRow("readable by others") << "readable"
                                            << "readable" << 0755 << false;
        QTest::newRow("another user's") << "theirs"
                                        << "theirs" << 0700 << true;
        QTest::newRow("a symbolic link") << "link"
                                         << "target" << 0700 << false;
        QTest::newRow("a relative path") << "relative"
                                         << "work/relative" << 0700 << false;
    }

    void shouldRunWithoutCheckInRuntimeDirectoryNotPrivate()
    {
        QFETCH(QString, xdgRuntimeDir);
        QFETCH(QString, plantedIn);
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("Giving a directory to another user needs root.");
        const QString planted = root_->filePath(plantedIn);
        const QByteArray plantedName = QFile::encodeName(planted);
        QVERIFY(QDir().mkpath(planted));
        // Set explicitly because mkpath applies the umask, which would turn 0777 into 0755 on many
        // systems.
        QCOMPARE(::chmod(plantedName.constData(), mode_t(mode)), 0);
        if (otherOwner)
            QCOMPARE(::chown(plantedName.constData(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
        QString runtime = planted;
        if (xdgRuntimeDir == QLatin1String("link")) {
            // The copy is given the link, while the lock and the listener wait in the directory it
            // points to, so following the link would lead straight to them.
            runtime = root_->filePath(xdgRuntimeDir);
            QVERIFY(QFile::link(planted, runtime));
        } else if (xdgRuntimeDir == QLatin1String("relative")) {
            // Relative to the copy's working directory work_, "relative" is "work/relative", the
            // directory prepared above.
            runtime = xdgRuntimeDir;
        }

        // Would the copy use the directory, this would make it end at once.
        LockHolder lock(LockPath(planted));
        // With the lock held and a listener that does not answer, a copy using this directory
        // would take itself for a later start and not go on to its window.
        QVERIFY(lock.Lock());
        QLocalServer fake;
        QVERIFY2(fake.listen(SocketPath(planted)), qPrintable(fake.errorString()));
        // Taken after planting, so the list contains the lock file and the socket, and any file
        // the copy adds would show.
        const QStringList before = Entries(planted);

        QProcess *copy = Start(work_, Environment(runtime));
        // The size is enough for polling; the bytes are compared once below.
        QTRY_VERIFY_WITH_TIMEOUT(copy->state() == QProcess::NotRunning || QFileInfo(File()).size() == embedded_.size(),
                                 kEventuallyMs);
        // Gives a copy that would still end after writing its file the time to do so before its
        // state is checked.
        QTest::qWait(300);
        QVERIFY2(copy->state() == QProcess::Running, qPrintable(Errors(copy)));
        QCOMPARE(Contents(File()), embedded_);
        bool timedOut = false;
        // With a timeout of 0 this does not wait but only looks whether a connection has come in
        // meanwhile.
        QVERIFY2(!fake.waitForNewConnection(0, &timedOut), "the copy asked the planted listener");
        QCOMPARE(Entries(planted), before);
    }

    void runningCopyShouldSurviveBadClients_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("clients");
        QTest::addColumn<bool>("gone");  // the client has closed before the copy reads from it
        // Whether the proper answer is expected. Without it the copy must close the connection and
        // send nothing.
        QTest::addColumn<bool>("answered");
        QTest::newRow("other bytes") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 1 << false << false;
        QTest::newRow("request in capitals") << SingleCopyGuard::showRequest.toUpper() << 1 << false << false;
        // 4 << 20 is 4,194,304 bytes, far more than a request, so a copy that collected everything
        // a client sends would be noticed.
        QTest::newRow("huge request") << QByteArray(4 << 20, 'x') << 1 << false << false;
        QTest::newRow("request cut short") << SingleCopyGuard::showRequest.chopped(1) << 1 << false << false;
        QTest::newRow("silence") << QByteArray() << 1 << false << false;
        QTest::newRow("thirty silent clients") << QByteArray() << 30 << false << false;
        // The request is complete at its last byte, so the megabyte behind it must not prevent the
        // answer.
        QTest::newRow("request followed by more")
            << SingleCopyGuard::showRequest + QByteArray(1 << 20, 'x') << 1 << false << true;
        // The answer then goes to nobody: that must not end the copy.
        QTest::newRow("request, then gone") << SingleCopyGuard::showRequest << 1 << true << false;
        QTest::newRow("part of a request, then gone") << SingleCopyGuard::showRequest.left(2) << 1 << true << false;
        QTest::newRow("gone without a word") << QByteArray() << 1 << true << false;
    }

    void runningCopyShouldSurviveBadClients()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, clients);
        QFETCH(bool, gone);
        QFETCH(bool, answered);
        QProcess *first = Start();
        QVERIFY2(Serving(SocketPath(runtime_), first), qPrintable(Errors(first)));

        // Stopped meanwhile, so that the clients are surely gone when it reads.
        if (gone)
            QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(SocketPath(runtime_));
            QVERIFY(socket->waitForConnected(kEventuallyMs));
            socket->write(payload);
            // Hands the data to the kernel before abort, which would throw away whatever is still
            // in the socket's own buffer.
            socket->flush();
            if (gone)
                socket->abort();
            // Kept open beyond the loop, so that the silent clients are still connected while the
            // proper start is made.
            sockets.push_back(std::move(socket));
        }
        if (gone)
            QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
        // A proper start is still served, after those clients or while they hang on.
        QProcess *second = nullptr;
        // Must stay under 1000 ms even with thirty silent clients waiting, so the copy cannot be
        // serving its clients one after the other with a long wait for each.
        const qint64 took = StartToEnd(second, work_, Environment());
        QVERIFY2(took < kSecondStartMs, qPrintable(QStringLiteral("the second start took %1 ms").arg(took)));
        QCOMPARE(second->exitCode(), 0);

        for (const auto &socket : sockets) {
            QByteArray answer;
            const QDeadlineTimer deadline(kEventuallyMs);
            // Ends when the copy closes the connection. Sockets aborted above are unconnected
            // already, so the loop is skipped for them and their answer stays empty.
            while (socket->state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
                socket->waitForReadyRead(100);
                answer += Received(*socket);
            }
            answer += Received(*socket);
            QVERIFY2(socket->state() != QLocalSocket::ConnectedState, "the running copy kept waiting for the client");
            QCOMPARE(answer, answered ? SingleCopyGuard::showAnswer : QByteArray());
        }
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(Serving(SocketPath(runtime_), first));
    }

    // Here the test stands in for the running copy, to see what a later
    // start sends it and how long that start waits.
    void secondStartShouldHandOverToLockHolder_data()
    {
        // The delays count from the copy's start and from the complete request. In the row without
        // the lock the exit code plays no part, since the test returns while the copy is still
        // running.
        QTest::addColumn<bool>("holdLock");
        QTest::addColumn<int>("listenAfterMs");  // -1: never
        QTest::addColumn<int>("answerAfterMs");  // -1: never
        QTest::addColumn<int>("exitCode");
        QTest::newRow("holder answers at once") << true << 0 << 0 << 0;
        QTest::newRow("holder answers late") << true << 0 << 1500 << 0;
        QTest::newRow("holder listens late") << true << 1500 << 0 << 0;
        // Nothing came to the front: the start must not read as a success.
        QTest::newRow("holder never answers") << true << 0 << -1 << 1;
        QTest::newRow("holder never listens") << true << -1 << -1 << 1;
        QTest::newRow("listener without the lock") << false << 0 << -1 << 0;
    }

    void secondStartShouldHandOverToLockHolder()
    {
        QFETCH(bool, holdLock);
        QFETCH(int, listenAfterMs);
        QFETCH(int, answerAfterMs);
        QFETCH(int, exitCode);
        // Creates the lock file in every row; whether it is also locked is decided by the next
        // line. An existing but free file must not count as a running copy.
        LockHolder lock(LockPath(runtime_));
        if (holdLock)
            QVERIFY(lock.Lock());
        QLocalServer holder;
        if (listenAfterMs == 0)
            QVERIFY2(holder.listen(SocketPath(runtime_)), qPrintable(holder.errorString()));

        QProcess *copy = Start();
        // Without this the copy could still be NotRunning simply because it has not begun, and the
        // checks on its state below would misread that.
        QVERIFY(copy->waitForStarted(kEventuallyMs));
        if (!holdLock) {
            // Only the lock says who runs: this copy does, and takes the name over.
            const FileStamp planted = Stamp(SocketPath(runtime_));
            QTRY_VERIFY_WITH_TIMEOUT(copy->state() == QProcess::NotRunning
                                         || Stamp(SocketPath(runtime_)).inode != planted.inode,
                                     kEventuallyMs);
            QVERIFY2(Serving(SocketPath(runtime_), copy), qPrintable(Errors(copy)));
            bool timedOut = false;
            // The copy got the lock, so it had no reason to ask the planted listener, and no
            // connection may be waiting there.
            QVERIFY(!holder.waitForNewConnection(0, &timedOut));
            QCOMPARE(Contents(File()), embedded_);
            return;
        }
        if (listenAfterMs > 0) {
            // The later start finds the lock held but nobody listening, and has to keep trying:
            // after 1500 ms it must still be running.
            QTest::qWait(listenAfterMs);
            QVERIFY2(copy->state() == QProcess::Running, "the later start did not wait for the starting copy");
            QVERIFY2(holder.listen(SocketPath(runtime_)), qPrintable(holder.errorString()));
        }
        if (listenAfterMs >= 0) {
            QVERIFY(holder.waitForNewConnection(kEventuallyMs));
            // The server object owns this socket, so in the row without an answer the connection
            // stays open to the end of the test and the copy has to give up by itself.
            QLocalSocket *client = holder.nextPendingConnection();
            QByteArray request;
            const QDeadlineTimer deadline(kEventuallyMs);
            // Reads until as many bytes as a request has are in, since they may arrive in pieces;
            // a copy that hangs up early ends the loop too.
            while (request.size() < SingleCopyGuard::showRequest.size() && !deadline.hasExpired()
                   && client->state() == QLocalSocket::ConnectedState) {
                client->waitForReadyRead(100);
                request += Received(*client);
            }
            QCOMPARE(request, SingleCopyGuard::showRequest);
            if (answerAfterMs >= 0) {
                QTest::qWait(answerAfterMs);
                QVERIFY2(copy->state() == QProcess::Running, "the later start did not wait for the answer");
                // Started just before the answer is sent, so the limit covers only what the copy
                // does after it and not the 1500 ms of the late row.
                QElapsedTimer sinceAnswer;
                sinceAnswer.start();
                client->write(SingleCopyGuard::showAnswer);
                QVERIFY(client->waitForBytesWritten(kEventuallyMs));
                QVERIFY(copy->waitForFinished(kEventuallyMs));
                QVERIFY2(sinceAnswer.elapsed() < kSecondStartMs,
                         qPrintable(QStringLiteral("ended %1 ms after the answer").arg(sinceAnswer.elapsed())));
            }
        }
        // waitForFinished returns false for a process that has already ended, so it is called only
        // while the copy still runs.
        if (copy->state() != QProcess::NotRunning)
            QVERIFY(copy->waitForFinished(kEventuallyMs));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        const QString errors = Errors(copy);
        QVERIFY2(copy->exitCode() == exitCode, qPrintable(errors));
        // Said where the user who started it from a terminal sees it.
        QCOMPARE(errors.contains(QStringLiteral("did not answer")), exitCode != 0);
        // Whatever the holder did, a start that found the lock held must not have written a file.
        QCOMPARE(Entries(work_), QStringList());
    }

    // In this process: what the running copy does with a request, as the
    // window system shows it.
    void showRequestShouldBringOnlyShownWindowForward_data()
    {
        // The state says what the window is when the request comes; active says whether it must be
        // the active window in the end.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("active");
        QTest::newRow("shown window, request") << "shown" << SingleCopyGuard::showRequest << true << true;
        QTest::newRow("shown window, other bytes") << "shown" << QByteArray("hello\n") << false << false;
        QTest::newRow("minimised window, request") << "minimised" << SingleCopyGuard::showRequest << true << false;
        QTest::newRow("hidden window, request") << "hidden" << SingleCopyGuard::showRequest << true << false;
        // As a copy still making its window answers: the window comes once shown.
        QTest::newRow("window shown after the request") << "later" << SingleCopyGuard::showRequest << true << true;
    }

    void showRequestShouldBringOnlyShownWindowForward()
    {
        QFETCH(QString, state);
        QFETCH(QByteArray, payload);
        QFETCH(bool, answered);
        QFETCH(bool, active);
        QWidget window;
        QWidget other;
        if (state == QLatin1String("shown"))
            window.show();
        else if (state == QLatin1String("minimised"))
            window.showMinimized();
        // The second window takes the activation first, so that a change to the tested window is
        // visible at all.
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);

        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // claim() runs in this process and finds the runtime directory through the environment, so
        // the variable points to the test's directory for that call and is put back before the
        // first check can leave the function.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        // Differs from the program's caption, so this guard has names of its own.
        const QString caption = QStringLiteral("A window of this test");
        SingleCopyGuard guard(caption, display_);
        const SingleCopyGuard::Outcome outcome = guard.claim();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        QCOMPARE(outcome, SingleCopyGuard::Outcome::Run);
        // Comes after the successful claim: only the holder of the lock may take over the socket's
        // name. The window is made known last, as in a real start.
        guard.listen();
        guard.setWindow(&window);

        QLocalSocket client;
        QByteArray answer;
        // Guard and client share this thread, so the answer is collected by a signal while the
        // event loop runs. The blocking waits of Ask would keep the guard from ever reading the
        // request.
        connect(&client, &QLocalSocket::readyRead, this, [&] { answer += Received(client); });
        client.connectToServer(QDir(runtime_).filePath(SingleCopyGuard::socketFileName(caption, display_)));
        client.write(payload);
        QTRY_VERIFY_WITH_TIMEOUT(answer.size() >= SingleCopyGuard::showAnswer.size()
                                     || client.state() == QLocalSocket::UnconnectedState,
                                 kEventuallyMs);
        // Collects what came in with the disconnection and was not announced by the signal.
        answer += Received(client);
        QCOMPARE(answer, answered ? SingleCopyGuard::showAnswer : QByteArray());
        if (state == QLatin1String("later")) {
            window.show();
            // Showing a window may activate it by itself. Giving the activation back to the other
            // one means that the earlier request has to be what brings this window forward.
            other.activateWindow();
        }
        if (active) {
            QTRY_COMPARE(QApplication::activeWindow(), &window);
        } else {
            // That something does not happen can only be seen after a while, so the activation
            // gets 200 ms to change.
            QTest::qWait(200);
            QCOMPARE(QApplication::activeWindow(), &other);
        }
        // Answering the request must neither restore a minimised window nor show a hidden one.
        QCOMPARE(window.isMinimized(), state == QLatin1String("minimised"));
        QCOMPARE(window.isVisible(), state != QLatin1String("hidden"));
    }

    void namesShouldIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("same");
        QString toggled = caption_;
        // Turns "aB" into "Ab"; characters without case, such as digits and blanks, stay as they
        // are.
        for (QChar &c : toggled)
            c = c.isUpper() ? c.toLower() : c.toUpper();
        QTest::newRow("the caption") << caption_ << true;
        QTest::newRow("in capitals") << caption_.toUpper() << true;
        QTest::newRow("in small letters") << caption_.toLower() << true;
        QTest::newRow("with every letter's case swapped") << toggled << true;
        // Relies on the caption containing "2005". Without it the replacement changes nothing, the
        // names are equal and the row fails.
        QTest::newRow("another year") << QString(caption_).replace(QStringLiteral("2005"), QStringLiteral("2006"))
                                      << false;
        QTest::newRow("with a trailing blank") << caption_ + u' ' << false;
        QTest::newRow("the application title") << QStringLiteral("Vekora 3") << false;
    }

    void namesShouldIgnoreLetterCase()
    {
        QFETCH(QString, caption);
        QFETCH(bool, same);
        // Compares the outcome of the comparison with the expectation, so the rows with false
        // prove that different captions give different names.
        QCOMPARE(SingleCopyGuard::lockFileName(caption, display_) == SingleCopyGuard::lockFileName(caption_, display_),
                 same);
        QCOMPARE(SingleCopyGuard::socketFileName(caption, display_)
                     == SingleCopyGuard::socketFileName(caption_, display_),
                 same);
        // Both files lie in one directory, so their names must not coincide.
        QVERIFY(SingleCopyGuard::lockFileName(caption, display_) != SingleCopyGuard::socketFileName(caption, display_));
        const QStringList names{SingleCopyGuard::lockFileName(caption, display_),
                                SingleCopyGuard::socketFileName(caption, display_)};
        for (const QString &name : names) {
            // Keeps the names usable as plain file names: no path separator, not hidden, and only
            // Latin-1 characters. toLatin1 replaces any other character, so the way there and back
            // would then give a different text.
            QVERIFY2(!name.contains(u'/') && !name.startsWith(u'.') && QString::fromLatin1(name.toLatin1()) == name,
                     qPrintable(name));
        }
    }

    void fatalErrorTextShouldNameFailureAndPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Expected as upper-case hexadecimal filled up to eight digits: 0x4A2B1 appears as
        // 0004A2B1 and 0x10 as 00000010.
        QTest::addColumn<quintptr>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message without full stop")
            << "EOleSysError"
            << "Class not registered" << quintptr(0x4A2B1)
            << "Exception EOleSysError in module Vekora3 at 0004A2B1.\nClass not registered.\n";
        QTest::newRow("message with full stop")
            << "EDatabaseError"
            << "Provider cannot be found." << quintptr(0x10)
            << "Exception EDatabaseError in module Vekora3 at 00000010.\nProvider cannot be found.\n";
        // Only a full stop at the very end keeps another from being added, so a message ending in
        // "!" or in a blank still gets one.
        QTest::newRow("message ending in an exclamation mark")
            << "EOleSysError"
            << "Ошибка!" << quintptr(0) << "Exception EOleSysError in module Vekora3 at 00000000.\nОшибка!.\n";
        QTest::newRow("message ending in a blank")
            << "EOleSysError"
            << "Ошибка " << quintptr(0xFFFFFFFF) << "Exception EOleSysError in module Vekora3 at FFFFFFFF.\nОшибка .\n";
        // An empty message gets no full stop, only its empty line.
        QTest::newRow("empty message") << "EOleSysError"
                                       << "" << quintptr(0xABCDEF)
                                       << "Exception EOleSysError in module Vekora3 at 00ABCDEF.\n\n";
        // The message must come through literally. Text put together by successive arg() calls
        // could take its "%1" for a placeholder.
        QTest::newRow("message with percent signs")
            << "EOleSysError"
            << "%1 of %2 at 100%" << quintptr(0)
            << "Exception EOleSysError in module Vekora3 at 00000000.\n%1 of %2 at 100%.\n";
        QTest::newRow("standard library failure")
            << "std::runtime_error"
            << "no component" << quintptr(0)
            << "Exception std::runtime_error in module Vekora3 at 00000000.\nno component.\n";
        QTest::newRow("not an exception class")
            << "int"
            << "" << quintptr(0) << "Exception int in module Vekora3 at 00000000.\n\n";
    }

    void fatalErrorTextShouldNameFailureAndPlace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(quintptr, address);
        QFETCH(QString, expected);
        // The module name is passed in here, while the box in the next test finds it by itself.
        QCOMPARE(fatalErrorText(Failure(kind, message), QStringLiteral("Vekora3"), address), expected);
    }

    void fatalErrorBoxShouldBeOwnerlessModalApplicationError()
    {
        // The initial values are the opposite of what is expected, where that is possible, so a
        // box that was not seen cannot pass the checks.
        struct Seen {
            bool shown = false;
            QString title, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QMessageBox::StandardButtons buttons;
            bool owned = true;
            Qt::WindowModality modality = Qt::NonModal;
        } seen;
        QTimer answerer;
        // showFatalError returns only after its box is closed, so the box has to be examined and
        // answered from its own event loop, where this timer keeps firing.
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The timer may fire before the box is there or visible; the next tick, 5 ms later,
            // looks again.
            if (!box || !box->isVisible())
                return;
            // The values have to follow the order of the struct's fields.
            seen = {true,
                    box->windowTitle(),
                    box->text(),
                    box->icon(),
                    box->standardButtons(),
                    box->parentWidget() != nullptr,
                    box->windowModality()};
            // Closes the box as its button would. Without this the call under test would not
            // return.
            box->done(QMessageBox::Ok);
        });
        answerer.start(5);
        // A null address is printed as 00000000, and the module name in the expected text is that
        // of the test program.
        showFatalError(Failure(QStringLiteral("EOleSysError"), QStringLiteral("Class not registered")), nullptr);
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Application Error"));
        QCOMPARE(seen.text, QStringLiteral("Exception EOleSysError in module tst_startup at 00000000.\n"
                                           "Class not registered.\n"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!seen.owned);
        QCOMPARE(seen.modality, Qt::ApplicationModal);
    }
};

// Creates the QApplication before the test object, so it exists when the object's members are
// built. The moc file is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"

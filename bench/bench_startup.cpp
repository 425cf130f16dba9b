// Start-up as the user waits for it: from exec to the window mapped on an X
// server, for the program and for a bare Qt Widgets window of the same size,
// each started from a fresh temporary directory under Xvfb (no window
// manager), in turns. Also the resident memory of each once its window has
// been idle for a while. A report: it fails only when something goes wrong,
// not when a figure misses its target.
//   bench_startup [--runs N]

#include "Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Start() copies the environment from here for each
// child it launches.
extern char **environ;

using namespace Bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kRatioTarget = 2.0;
// 80 MB counted in units of 1,048,576 bytes, the same unit Megabytes() divides by, so the limit
// prints as "80.0 MB".
constexpr double kResidentTarget = 80.0 * (1 << 20);
constexpr int kWaitForWindowMs = 20000;
constexpr int kIdleMs = 1500;

// Deriving from std::runtime_error lets the one handler in main print these along with other
// standard exceptions.
struct BenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Ends a child: politely first, then for good.
void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    // Up to 200 checks 10 ms apart give the child about two seconds to end by itself before
    // SIGKILL. waitpid also reaps it, so no zombie stays behind during the remaining runs.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A true answer comes once per child, because waitpid reaps it at that moment. The caller must
// remember the answer and must not signal the pid afterwards, since the system may reuse the
// number.
bool Exited(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; }

// Xvfb on a display it picks itself, for the time of the benchmark.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty())
            throw BenchError("no Xvfb (Debian package xvfb)");
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw BenchError("pipe failed");
        // Encoded before the fork, so that the child has little left to do but system calls until
        // execv.
        const QByteArray program = QFile::encodeName(xvfb);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const char *argv[] = {program.constData(), "-displayfd", "3",   "-screen",  "0",
                                  "1280x1024x24",      "-nolisten",  "tcp", "-noreset", nullptr};
            ::execv(argv[0], const_cast<char **>(argv));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The write end is already closed here on both outcomes of the fork, which leaves the read
        // end to close by hand.
        if (pid_ < 0) {
            ::close(fds[0]);
            throw BenchError("fork failed");
        }
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        // Reads the display number byte by byte up to the newline: "99" and a newline give ":99".
        // The parent must have closed its write end first, or a server that dies early would cause
        // a wait for the timeout instead of an end of file. The ten seconds apply to each wait,
        // not to the whole number.
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty()) {
            // A constructor that throws gets no destructor call, so the child has to be ended
            // here.
            Stop(pid_);
            throw BenchError("Xvfb did not start");
        }
        display_ = ":" + number;
    }
    ~XServer() { Stop(pid_); }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    const QByteArray &Display() const { return display_; }

private:
    pid_t pid_ = -1;
    QByteArray display_;
};

// An X client that is told of every top-level window mapped on the server.
class MapWatcher {
public:
    explicit MapWatcher(const QByteArray &display)
    {
        connection_ = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            throw BenchError("cannot connect to " + display.toStdString());
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Selected on the root window, this mask makes the server report the mapping of the root's
        // direct children, which are the top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests. Without the flush the selection could still be waiting in this
        // process when a program maps its window.
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    // Throws away events left by earlier launches, so that WaitForMap() cannot take an old window
    // for the new one. The round trip comes first, to bring in what the server has already sent.
    void Drain()
    {
        xcb_aux_sync();
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // The next window mapped as a child of the root, unless `gone` says the
    // program has ended first or the wait is over.
    template <typename Gone> std::optional<xcb_window_t> WaitForMap(int timeoutMs, Gone &&gone)
    {
        const auto start = Clock::now();
        while (Since(start) * 1000 < timeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                std::optional<xcb_window_t> mapped;
                // The top bit of response_type marks events passed on by SendEvent, so it is
                // masked off before the comparison.
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                    if (map->event == root_)
                        mapped = map->window;
                }
                // `map` points into this event, so the window id is copied out before the memory
                // is released.
                std::free(event);
                if (mapped)
                    return mapped;
            }
            if (xcb_connection_has_error(connection_))
                throw BenchError("lost the X server");
            // Asked after the queue has been emptied, so a map event that is already there wins
            // over the end of the program.
            if (gone())
                return std::nullopt;
            // Wakes as soon as the server sends something, so the wait adds little to the measured
            // time. The 20 ms limit bounds how late the end of the program is noticed, as that
            // brings no event by itself.
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return std::nullopt;
    }

    // Asks the server for the geometry and waits for the answer. If there is none, the result is a
    // default QSize, with -1 for both width and height.
    QSize Size(xcb_window_t window)
    {
        xcb_get_geometry_reply_t *reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!reply)
            return {};
        const QSize size(reply->width, reply->height);
        std::free(reply);
        return size;
    }

private:
    // A round trip: every event the server sent before it is in the queue.
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// The kernel gives VmRSS in units of 1024 bytes: "VmRSS: 51200 kB" is cut down to "51200" and
// returned as 52,428,800. The result is 0 if the file cannot be opened or has no such line.
qint64 ResidentBytes(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

struct Launch {
    double seconds = 0;
    QSize size;
    qint64 resident = 0;  // measured only when asked
};

// Starts the program in a fresh directory of its own, times it to its
// window, and ends it.
Launch Start(MapWatcher &watcher, const QByteArray &display, const QString &program, const QStringList &arguments,
             bool measureMemory)
{
    // Both directories are deleted when this function is left, so the child has to be stopped, and
    // its log read, before that.
    QTemporaryDir directory, runtime;
    if (!directory.isValid() || !runtime.isValid())
        throw BenchError("no temporary directory");
    // The runtime directory is expected to be open to its owner alone, mode 0700.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    std::vector<QByteArray> strings = {QFile::encodeName(program)};
    for (const QString &a : arguments)
        strings.push_back(a.toLocal8Bit());
    // One vector holds the arguments followed by the environment, and this index is where they
    // part. The pointers taken further down refer into these strings, so the vector must not
    // change after that.
    const size_t argc = strings.size();
    // The three variables set below are left out of the copy, so that the child does not find two
    // values for one name.
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("DISPLAY=") && !entry.startsWith("QT_QPA_PLATFORM=")
            && !entry.startsWith("XDG_RUNTIME_DIR="))
            strings.push_back(entry);
    }
    strings.push_back("DISPLAY=" + display);
    strings.push_back("QT_QPA_PLATFORM=xcb");
    strings.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(runtime.path()));
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < strings.size(); ++i)
        (i < argc ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray cwd = QFile::encodeName(directory.path());
    const QByteArray log = QFile::encodeName(directory.filePath(u"output.txt"_s));

    watcher.Drain();
    // The clock starts before the fork, so the figure includes fork, the redirection, chdir and
    // exec as well as the program's own start-up.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // A failed chdir or execve ends the child with 127. The parent sees this as a program that
        // ended before its window was mapped.
        if (::chdir(cwd.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        throw BenchError("fork failed");
    bool exited = false;
    // The lambda stores the answer as well as returning it: an empty result alone does not tell a
    // program that has ended from one that ran out of time, and Exited() cannot be asked again.
    const auto window = watcher.WaitForMap(kWaitForWindowMs, [&] { return exited = Exited(pid); });
    Launch launch{Since(start), {}, 0};
    if (!window) {
        // A child that has exited was reaped by Exited(), so only one still running is stopped.
        if (!exited)
            Stop(pid);
        QFile output(directory.filePath(u"output.txt"_s));
        output.open(QIODevice::ReadOnly);
        throw BenchError(QFileInfo(program).fileName().toStdString() + (exited ? " ended" : " showed no window")
                         + " before its window was mapped:\n" + output.readAll().toStdString());
    }
    launch.size = watcher.Size(*window);
    // The idle wait comes after the time was taken and does not lengthen it. It is requested just
    // for the last launch of each program, which keeps the timed rounds short.
    if (measureMemory) {
        QThread::msleep(kIdleMs);
        launch.resident = ResidentBytes(pid);
    }
    Stop(pid);
    return launch;
}

QString Megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1) + u" MB"_s; }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // toInt() gives 0 for text that is not a number, so "--runs 0" and "--runs x" both fall
        // through and are reported as ignored, word by word.
        if (arguments[i] == u"--runs" && i + 1 < arguments.size() && arguments[i + 1].toInt() > 0) {
            runs = arguments[++i].toInt();
        } else if (arguments[i] == u"--help") {
            Out() << "usage: bench_startup [--runs N]\n";
            return 0;
        } else {
            // `./dev bench` hands every benchmark the same arguments: another one's are not an error.
            QTextStream(stderr) << "bench_startup: ignoring '" << arguments[i] << "'\n";
        }
    }
    const QString program = QStringLiteral(VEKORA_PATH);
    const QString bare = QStringLiteral(BARE_WINDOW_PATH);
    try {
        XServer server;
        // Declared after the server and so destroyed before it: the watcher disconnects while the
        // server is still running, also when an exception leaves the block.
        MapWatcher watcher(server.Display());
        // Warm-up, which also tells the window's size for the bare one.
        const Launch first = Start(watcher, server.Display(), program, {}, false);
        const QStringList size = {QString::number(first.size.width()), QString::number(first.size.height())};
        // The bare window gets an untimed launch too, so neither program has its first start on
        // this server counted.
        Start(watcher, server.Display(), bare, size, false);

        std::vector<double> ours, theirs;
        // Alternating the two spreads any slow drift of the machine over both, instead of loading
        // it on the one that runs last.
        for (int r = 0; r < runs; ++r) {
            ours.push_back(Start(watcher, server.Display(), program, {}, false).seconds);
            theirs.push_back(Start(watcher, server.Display(), bare, size, false).seconds);
        }
        const Launch oursIdle = Start(watcher, server.Display(), program, {}, true);
        const Launch bareIdle = Start(watcher, server.Display(), bare, size, true);
        const Stats o = Summarise(ours), b = Summarise(theirs);
        // A ratio of medians, so a single slow launch hardly moves it: 300 ms against 200 ms gives
        // 1.50, within the target of 2.00.
        const double ratio = o.median / b.median;

        Out() << "start to window (" << BENCH_BUILD_TYPE << " build, Xvfb " << server.Display()
              << ", no window manager): exec to the window mapped, " << runs
              << " runs each, in turns, each from a fresh"
              << " directory; window " << first.size.width() << "×" << first.size.height() << "\n\n";
        TextTable report({u"program"_s, u"median"_s, u"min"_s, u"resident when idle"_s});
        report.Add({u"Vekora3"_s, Duration(o.median), Duration(o.min), Megabytes(oursIdle.resident)});
        report.Add({u"bare Qt Widgets window"_s, Duration(b.median), Duration(b.min), Megabytes(bareIdle.resident)});
        Out() << report.Print();
        Out() << "Vekora3/bare: " << QString::number(ratio, 'f', 2) << "× (target ≤ "
              << QString::number(kRatioTarget, 'f', 2) << "×) " << (ratio <= kRatioTarget ? "PASS" : "MISS") << "\n"
              << "resident when idle: " << Megabytes(oursIdle.resident) << " (target < "
              << Megabytes(qint64(kResidentTarget)) << ") "
              << (double(oursIdle.resident) < kResidentTarget ? "PASS" : "MISS") << "\n"
              << Qt::flush;
        return 0;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "bench_startup: " << e.what() << '\n';
    }
    return 1;
}

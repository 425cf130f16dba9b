/*
 * Turns a termination signal into an ordinary call on the event loop. The handler writes one byte
 * to a pipe, the notifier sees the read end become readable, and its slot drains the pipe and
 * terminates the application. The handler knows the pipe only by the shared number, so that is set
 * before the handlers are installed and cleared after they are removed.
 */
#include "TerminationSignals.h"

#include "TApplication.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal handler may do next to nothing: it only wakes the loop, writing to
// the pipe by its number. The watcher owns the pipe and closes it.
volatile std::sig_atomic_t wakeUpFd = -1;

void onSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUpFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    // Non-blocking, so that a full pipe cannot hang the handler and the draining loop ends once
    // the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Termination signals end the program at once: no pipe (%s).", std::strerror(errno));
        return;
    }
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    wakeUpFd = writeEnd_.get();
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::terminateApplication);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    wakeUpFd = -1;
    // Deleted here because QObject would delete its children only after the members had closed the
    // descriptor being watched.
    delete notifier_;
}

void TerminationSignals::terminateApplication()
{
    char bytes[64];
    while (::read(readEnd_.get(), bytes, sizeof bytes) > 0) {}
    if (Application)
        Application->Terminate();
}

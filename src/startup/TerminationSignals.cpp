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

// A signal handler may do next to nothing: it only wakes the loop.
int wakeUpFds[2] = {-1, -1};

void OnSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUpFds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(wakeUpFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Termination signals end the program at once: no pipe (%s).", std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(wakeUpFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::Terminate);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    delete notifier_;
    for (int &fd : wakeUpFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TTerminationSignals::Terminate()
{
    char bytes[64];
    while (::read(wakeUpFds[0], bytes, sizeof bytes) > 0) {
    }
    if (Application)
        Application->Terminate();
}

/*
 * Forks a child, drops its root rights if asked, runs the body there and carries its text back
 * through a pipe. The exit status says whether the body returned, and the text is its report or
 * the reason it did not run to the end. The parent reads to the end of the pipe before it waits,
 * since a child with a long report would otherwise block on a full pipe while the parent waited
 * for it.
 */
#include "support/Unprivileged.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Unprivileged {

namespace {

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Leaves the child unable to override file permissions, or says why not.
QString dropPrivileges()
{
    if (geteuid() != 0)
        return {};
    const uid_t uid = childUid();
    const gid_t gid = childGid();
    // The user goes last: once root is given up, the process may no longer change its groups.
    if (::setgroups(0, nullptr) != 0)
        return systemError("setgroups");
    if (::setgid(gid) != 0)
        return systemError("setgid");
    if (::setuid(uid) != 0)
        return systemError("setuid");
    // setuid() by root replaces the saved user too, so this must fail; success would mean the drop
    // did not hold.
    if (::setuid(0) == 0)
        return QStringLiteral("the child could regain root");
    return {};
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Gives up without a word, so the parent receives only the part already written.
        if (n <= 0)
            return;
        done += n;
    }
}

[[noreturn]] void childMain(const std::function<QString()> &body, bool unprivileged, int reportFd)
{
    // Set only once the body has returned. A failed drop skips the body, and its reason goes out
    // with exit status 1.
    bool completed = false;
    QString report;
    if (unprivileged)
        report = dropPrivileges();
    if (report.isEmpty()) {
        try {
            report = body();
            completed = true;
        } catch (const std::exception &e) {
            report = QStringLiteral("the body threw: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            report = QStringLiteral("the body threw a non-standard exception");
        }
    }
    writeAll(reportFd, report.toUtf8());
    ::_exit(completed ? 0 : 1);
}

ChildResult runForked(const std::function<QString()> &body, bool unprivileged)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {false, systemError("pipe2")};
    // Whatever is buffered would otherwise be written twice, once by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Taken before the closes, which could change errno.
        const QString error = systemError("fork");
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {false, error};
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Does not return, so the child never runs the parent's half below.
        childMain(body, unprivileged, pipeFds[1]);
    }
    ::close(pipeFds[1]);

    QByteArray output;
    char chunk[4096];
    // The end of the data shows only when every write end is closed, which is why the parent has
    // closed its own first.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(chunk, n);
    }
    ::close(pipeFds[0]);

    int status = 0;
    // A signal to the parent may interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {false, systemError("waitpid")};
    }
    const QString report = QString::fromUtf8(output);
    if (WIFEXITED(status))
        return {WEXITSTATUS(status) == 0, report};
    // Keeps whatever text arrived before the child was killed.
    if (WIFSIGNALED(status))
        return {false, QStringLiteral("the child was killed by signal %1 (%2)").arg(WTERMSIG(status)).arg(report)};
    return {false, QStringLiteral("the child ended with status %1").arg(status)};
}

}  // namespace

// Both ids depend on the effective user at the time of the call, so dropPrivileges reads them
// before it changes anything.
uid_t childUid() { return geteuid() == 0 ? kNobody : geteuid(); }
gid_t childGid() { return geteuid() == 0 ? gid_t(kNobody) : getegid(); }

ChildResult runAsUnprivileged(const std::function<QString()> &body) { return runForked(body, true); }
ChildResult runInChild(const std::function<QString()> &body) { return runForked(body, false); }

}  // namespace Unprivileged

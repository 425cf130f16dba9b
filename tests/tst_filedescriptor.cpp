/*
 * Checks an owner of a POSIX file descriptor against the kernel: each test opens a real
 * descriptor, hands its number to an owner, ends the ownership in some way and then asks whether
 * the number is still open. The ways of ending it are the rows of one table, run through one
 * switch. Further tests cover release, reuse of a number, a close that fails and errno. They rely
 * on nothing else in the process opening or closing descriptors meanwhile.
 */
#include "FileDescriptor.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// F_GETFD only reads the descriptor's flags, so the question changes nothing. It tells that the
// number is in use, not which file it stands for.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A fresh descriptor of this process; the test owns it until it hands it over.
int OpenDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open /dev/null: %s", std::strerror(errno));
    return fd;
}

// How an owner's hold on its descriptor ends.
enum class Ending { Destroyed, ResetToNone, ResetToAnother, Closed, MovedAndDestroyed, MoveAssignedOver };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class tst_FileDescriptor : public QObject {
    Q_OBJECT

private slots:
    void shouldCloseWhenOwnershipEnds_data();
    void shouldCloseWhenOwnershipEnds();
    void shouldLeaveOpenWhenReleased();
    void shouldCloseOnlyOnceWhenNumberIsReused();
    void shouldReportFailedClose();
    void shouldKeepErrnoWhenClosingOnTheWayOut();
};

void tst_FileDescriptor::shouldCloseWhenOwnershipEnds_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("owner destroyed") << Ending::Destroyed;
    QTest::newRow("reset to none") << Ending::ResetToNone;
    QTest::newRow("reset to another") << Ending::ResetToAnother;
    QTest::newRow("closed") << Ending::Closed;
    QTest::newRow("moved, then the new owner destroyed") << Ending::MovedAndDestroyed;
    QTest::newRow("another moved over it") << Ending::MoveAssignedOver;
}

void tst_FileDescriptor::shouldCloseWhenOwnershipEnds()
{
    QFETCH(Ending, ending);
    const int fd = OpenDescriptor();
    int survivor = -1;  // a descriptor the ending hands to the owner, still open afterwards
    {
        FileDescriptor owner(fd);
        QVERIFY(owner.isValid());
        QCOMPARE(owner.get(), fd);
        switch (ending) {
        case Ending::Destroyed: break;
        case Ending::ResetToNone:
            owner.reset();
            QVERIFY(!owner.isValid());
            QVERIFY(!IsOpen(fd));
            break;
        case Ending::ResetToAnother:
            // Opened while fd is still open, so the two numbers differ and the checks below can
            // tell them apart.
            survivor = OpenDescriptor();
            owner.reset(survivor);
            QVERIFY(!IsOpen(fd));
            QVERIFY(IsOpen(survivor));
            // Taken back before the block ends, or the owner's destructor would close it and the
            // check after the block would fail.
            survivor = owner.release();
            break;
        case Ending::Closed:
            QCOMPARE(owner.close(), 0);
            QVERIFY(!owner.isValid());
            QVERIFY(!IsOpen(fd));
            break;
        case Ending::MovedAndDestroyed: {
            FileDescriptor next(std::move(owner));
            QVERIFY(!owner.isValid());
            QCOMPARE(next.get(), fd);
            QVERIFY(IsOpen(fd));
            break;
        }
        case Ending::MoveAssignedOver: {
            survivor = OpenDescriptor();
            FileDescriptor other(survivor);
            owner = std::move(other);
            QVERIFY(!other.isValid());
            QVERIFY(!IsOpen(fd));
            QCOMPARE(owner.get(), survivor);
            survivor = owner.release();
            break;
        }
        }
    }
    // For the plain destruction row this is the only check that the descriptor was closed.
    QVERIFY(!IsOpen(fd));
    if (survivor >= 0) {
        QVERIFY(IsOpen(survivor));
        ::close(survivor);
    }
}

void tst_FileDescriptor::shouldLeaveOpenWhenReleased()
{
    const int fd = OpenDescriptor();
    {
        FileDescriptor owner(fd);
        QCOMPARE(owner.release(), fd);
        QVERIFY(!owner.isValid());
        // Closing an empty owner counts as success, not as an error.
        QCOMPARE(owner.close(), 0);
    }
    QVERIFY(IsOpen(fd));
    ::close(fd);
}

// The number of a closed descriptor is the next one handed out: an owner that
// closed it again would close whatever now has that number.
void tst_FileDescriptor::shouldCloseOnlyOnceWhenNumberIsReused()
{
    const int fd = OpenDescriptor();
    int reused = -1;
    {
        FileDescriptor owner(fd);
        FileDescriptor moved(std::move(owner));
        QCOMPARE(moved.close(), 0);
        reused = OpenDescriptor();
        // POSIX gives out the lowest free number. Without this match the test would prove nothing
        // about reuse.
        QCOMPARE(reused, fd);
        moved.reset();
        owner.reset();
    }
    QVERIFY(IsOpen(reused));
    ::close(reused);
}

void tst_FileDescriptor::shouldReportFailedClose()
{
    const int fd = OpenDescriptor();
    ::close(fd);
    FileDescriptor owner(fd);
    QCOMPARE(owner.close(), -1);
    QCOMPARE(errno, EBADF);
    // The number is given up even when closing fails, so the destructor does not try it again.
    QVERIFY(!owner.isValid());
}

// A failure's errno is read after the owners of its descriptors are gone.
void tst_FileDescriptor::shouldKeepErrnoWhenClosingOnTheWayOut()
{
    const int fd = OpenDescriptor();
    ::close(fd);
    {
        // This number is already closed, so closing it in the destructor fails with EBADF, which
        // must not replace ENOSPC.
        FileDescriptor owner(fd);
        errno = ENOSPC;
    }
    QCOMPARE(errno, ENOSPC);
    FileDescriptor owner(fd);
    errno = ENOSPC;
    owner.reset();
    QCOMPARE(errno, ENOSPC);
}

QTEST_APPLESS_MAIN(tst_FileDescriptor)
#include "tst_filedescriptor.moc"

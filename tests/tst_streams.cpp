/*
 * Checks the stream classes from three sides: resources read through TResourceStream, files
 * created through TFileStream, and the read, write and copy loops inherited from TStream. The
 * loops run against two in-memory fakes that move few bytes a call or refuse, while the file tests
 * work on real files in a temporary directory of their own. Failures are compared as whole
 * messages through failureOf, and the disk is then checked for what the failure left behind. Tests
 * that need other rights or a file size limit run the operation in a child process, which hands
 * its outcome back as text.
 */
#include "support/Unprivileged.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name is relative, so a test either joins it to its temporary directory or makes that
// directory current first.
const QString kFileName = QStringLiteral("`tmp.dll");
// As a limit this never wins in std::min, so the requested count or the remaining bytes decide.
constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();
// A caller that keeps asking after this many refusals would never stop.
constexpr int kRefusalsBeforeGivingUp = 10;

// Hands out its bytes at most maxPerRead at a time, then answers endAnswer.
class ChunkedSource : public TStream {
public:
    // An endAnswer of 0 plays the end of the data and -1 plays a failing read.
    explicit ChunkedSource(QByteArray bytes, qint64 maxPerRead = kUnlimited, qint64 endAnswer = 0)
        : bytes_(std::move(bytes)), maxPerRead_(maxPerRead), endAnswer_(endAnswer)
    {
    }

    qint64 Read(void *buffer, qint64 count) override
    {
        // With 14 bytes and a limit of 7, requests that ask for more get 7, 7 and then endAnswer.
        const qint64 n = std::min({count, maxPerRead_, bytes_.size() - position_});
        if (n <= 0) {
            // The counter is not reset by a successful read. The eleventh refusal throws, so a
            // caller stuck in a loop ends as a failed test instead of a hang.
            if (++refusals_ > kRefusalsBeforeGivingUp)
                throw std::logic_error("read again and again after the end");
            return endAnswer_;
        }
        std::memcpy(buffer, bytes_.constData() + position_, size_t(n));
        position_ += n;
        return n;
    }
    qint64 Write(const void *, qint64) override { return 0; }
    qint64 Size() const override { return bytes_.size(); }
    // Tells how much was really taken, so a test can notice a reader that went past what it
    // needed.
    qint64 position() const { return position_; }

private:
    QByteArray bytes_;
    qint64 maxPerRead_;
    qint64 endAnswer_;
    qint64 position_ = 0;
    int refusals_ = 0;
};

// Takes at most maxPerWrite bytes a call until it holds capacity bytes, then answers fullAnswer.
class ChunkedSink : public TStream {
public:
    explicit ChunkedSink(qint64 maxPerWrite, qint64 capacity = kUnlimited, qint64 fullAnswer = 0)
        : maxPerWrite_(maxPerWrite), capacity_(capacity), fullAnswer_(fullAnswer)
    {
    }

    qint64 Read(void *, qint64) override { return 0; }
    qint64 Write(const void *buffer, qint64 count) override
    {
        // The room left is worked out from what was received so far, so a write that crosses the
        // capacity is taken in part and only the next one is refused.
        const qint64 n = std::min({count, maxPerWrite_, capacity_ - received.size()});
        if (n <= 0) {
            if (++refusals_ > kRefusalsBeforeGivingUp)
                throw std::logic_error("written again and again after refusing");
            return fullAnswer_;
        }
        received.append(static_cast<const char *>(buffer), n);
        return n;
    }
    qint64 Size() const override { return received.size(); }

    // Open to the tests for comparison. Its size also counts against capacity_, so changing it
    // from outside would change when the sink refuses.
    QByteArray received;

private:
    qint64 maxPerWrite_;
    qint64 capacity_;
    qint64 fullAnswer_;
    int refusals_ = 0;
};

// Bytes without a short period, so a chunk copied twice or skipped shows.
QByteArray patterned(qint64 size)
{
    // Leaving the bytes uninitialized is fine because the loop below sets each one.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : bytes) {
        // The multiplication wraps at 32 bits, which is well defined for an unsigned type. The top
        // byte is taken because the low bits of such a generator repeat after a few steps. The
        // fixed seed makes a shorter pattern the beginning of a longer one.
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    return bytes;
}

// An unreadable fixture comes back empty. The tests that use one must therefore check that it is
// not empty before they compare anything with it.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(STREAMS_FIXTURE_DIR "/%1").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The marker keeps an unreadable or absent file from passing as an empty one, which matters where
// empty content is the expected result.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The flush pushes the bytes out of QFile's buffer, so a failure to write them shows in the
    // result and other openers see the content at once.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// The message of the expected failure, or a description of what happened instead.
template <class Expected, class Operation> QString failureOf(Operation &&operation)
{
    // The handler for Expected stands first, so it also wins when Expected is derived from
    // std::exception. What is neither of the two passes through to the caller.
    try {
        operation();
    } catch (const Expected &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QStringLiteral("unexpected exception: %1").arg(QString::fromUtf8(e.what()));
    }
    return QStringLiteral("no exception");
}

QString createError(const QString &fullPath, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the path cannot
    // be taken for the second place.
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, reason);
}

// Changes the current directory for one scope. That directory belongs to the whole process, so it
// has to be put back even when a check returns early. Declare it after the QTemporaryDir it
// enters, so that it leaves before the directory is removed.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString &path) : saved_(QDir::currentPath()), entered_(QDir::setCurrent(path)) {}
    ~CurrentDirectory() { QDir::setCurrent(saved_); }
    bool entered() const { return entered_; }

private:
    // Must stay declared before entered_: members are initialized in this order, and the old path
    // has to be read before setCurrent changes it.
    QString saved_;
    bool entered_;
};

// Counts the entries Linux lists for this process. QDir::System is needed because descriptors of
// pipes and sockets appear as links to nothing and would be left out. The listing may hold a
// descriptor itself, so only compare two counts with each other.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// Says who keeps the file busy: a plain descriptor with a shared lock, or a TFileStream that has
// not been closed.
enum class Holder { SharedLockOfTable, OpenFileStream };

}  // namespace

// Lets a test table carry Holder values. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Holder)

class tst_Streams : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others. A slot ending in _data fills the table for
    // the test of the same name, which then runs once for each row.
    void initTestCase();

    void shouldReadResourceByKindAndIdentifier_data();
    void shouldReadResourceByKindAndIdentifier();
    void shouldReportMissingResource_data();
    void shouldReportMissingResource();
    void shouldCopyResourceIntoFileInCurrentDirectory_data();
    void shouldCopyResourceIntoFileInCurrentDirectory();

    void shouldEmptyExistingFileBeforeWriting_data();
    void shouldEmptyExistingFileBeforeWriting();
    void shouldRefuseFileTheUserCannotWrite_data();
    void shouldRefuseFileTheUserCannotWrite();
    void shouldRefuseFileHeldByAnotherOpener_data();
    void shouldRefuseFileHeldByAnotherOpener();
    void shouldNotFollowPlantedSymlink_data();
    void shouldNotFollowPlantedSymlink();
    void shouldNameFullPathInCreateError_data();
    void shouldNameFullPathInCreateError();
    void shouldNameLastDirectoryNameWhenCurrentDirectoryIsGone();
    void shouldRefuseWritesAfterClose();
    void shouldFailCopyWhenDiskFills();

    void shouldWriteEveryByteThroughPartialWrites_data();
    void shouldWriteEveryByteThroughPartialWrites();
    void shouldFailWriteThatTakesNothing_data();
    void shouldFailWriteThatTakesNothing();
    void shouldFailShortRead_data();
    void shouldFailShortRead();
    void shouldCopyExactlyCountBytes_data();
    void shouldCopyExactlyCountBytes();
};

void tst_Streams::initTestCase()
{
    // The expected system texts are the untranslated ones.
    std::setlocale(LC_MESSAGES, "C");
}

void tst_Streams::shouldReadResourceByKindAndIdentifier_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("compressed");

    // Both resources are asked for under identifier 7, so only the kind tells them apart.
    QTest::newRow("compressed") << QStringLiteral("RCDATA") << fixture("compressible.txt") << true;
    QTest::newRow("stored as is") << QStringLiteral("TEXT") << fixture("stored.txt") << false;
}

void tst_Streams::shouldReadResourceByKindAndIdentifier()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    QFETCH(bool, compressed);
    QVERIFY(!expected.isEmpty());
    const QResource resource(QStringLiteral(":/%1/7").arg(kind));
    // Makes sure the resource was built the way the row claims. Otherwise the compressed row could
    // pass without anything being unpacked.
    QCOMPARE(resource.compressionAlgorithm() != QResource::NoCompression, compressed);

    TResourceStream stream(7, kind);

    QCOMPARE(stream.Size(), expected.size());
    QCOMPARE(QByteArray(stream.Memory(), stream.Size()), expected);
    // Data stored as is must be served in place: the stream has to point at the resource's own
    // bytes and not at a copy.
    if (!compressed)
        QCOMPARE(static_cast<const void *>(stream.Memory()), static_cast<const void *>(resource.data()));

    QByteArray readBack;
    char chunk[1000];
    // The answer 0 at the end and a negative answer both stop the loop; a wrong stop shows in the
    // comparison below.
    for (qint64 n; (n = stream.Read(chunk, sizeof chunk)) > 0;)
        readBack.append(chunk, n);
    QCOMPARE(readBack, expected);
    // The loop has left the stream at its end, so asking for even one more byte has to throw.
    QCOMPARE(failureOf<EReadError>([&] { stream.ReadBuffer(chunk, 1); }), QStringLiteral("Stream read error"));
}

void tst_Streams::shouldReportMissingResource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("identifier");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown identifier") << QStringLiteral("RCDATA") << 9 << QStringLiteral("Resource 9 not found");
    // Identifier 7 exists under other kinds, so this row fails if the lookup ignores the kind.
    QTest::newRow("identifier of another kind")
        << QStringLiteral("BITMAP") << 7 << QStringLiteral("Resource 7 not found");
}

void tst_Streams::shouldReportMissingResource()
{
    QFETCH(QString, kind);
    QFETCH(int, identifier);
    QFETCH(QString, message);

    QCOMPARE(failureOf<EResNotFound>([&] { TResourceStream stream(identifier, kind); }), message);
}

void tst_Streams::shouldCopyResourceIntoFileInCurrentDirectory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("compressed, several chunks") << QStringLiteral("RCDATA") << fixture("compressible.txt");
    QTest::newRow("stored as is") << QStringLiteral("TEXT") << fixture("stored.txt");
}

void tst_Streams::shouldCopyResourceIntoFileInCurrentDirectory()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    QVERIFY(!expected.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The block ends before the final check, so the old current directory is back by then and
        // the content is read through the full path.
        const CurrentDirectory inside(dir.path());
        QVERIFY(inside.entered());
        TResourceStream resource(7, kind);
        // The bare name must land in the current directory, which is the temporary one here.
        TFileStream file(kFileName, fmCreate);

        qint64 copied = 0;
        QVERIFY_THROWS_NO_EXCEPTION(copied = file.CopyFrom(resource, resource.Size()));
        QCOMPARE(copied, expected.size());
        QCOMPARE(file.Size(), expected.size());
        file.Close();
    }
    QCOMPARE(contentOf(dir.filePath(kFileName)), expected);
}

void tst_Streams::shouldEmptyExistingFileBeforeWriting_data()
{
    QTest::addColumn<QByteArray>("oldContent");
    QTest::addColumn<QByteArray>("newContent");

    // Without emptying, the file would keep 100,000 bytes with only the first 11 replaced.
    QTest::newRow("longer old file") << patterned(100'000) << QByteArray("new content");
    // Nothing is written here, so the creation alone has to remove the old bytes.
    QTest::newRow("nothing written") << QByteArray("old content") << QByteArray();
    QTest::newRow("same length") << QByteArray("old content") << QByteArray("new content");
}

void tst_Streams::shouldEmptyExistingFileBeforeWriting()
{
    QFETCH(QByteArray, oldContent);
    QFETCH(QByteArray, newContent);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kFileName);
    QVERIFY(writeFile(path, oldContent));

    TFileStream stream(path, fmCreate);
    // Checked before the first write: the old content has to be gone once the constructor returns,
    // not only after Close.
    QCOMPARE(stream.Size(), 0);
    stream.WriteBuffer(newContent.constData(), newContent.size());
    QCOMPARE(stream.Size(), newContent.size());
    stream.Close();

    QCOMPARE(contentOf(path), newContent);
}

void tst_Streams::shouldRefuseFileTheUserCannotWrite_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("asRoot");

    QTest::newRow("read-only file in a writable directory") << true << 0444 << false;
    // The mode is not used without a file; the refusal comes from the directory, which is set to
    // 0555.
    QTest::newRow("absent file in a read-only directory") << false << 0 << false;
    // Root may write any file; one that nobody may write stays read-only for root too.
    QTest::newRow("read-only file, as root") << true << 0444 << true;
    QTest::newRow("file without any permission, as root") << true << 0 << true;
}

void tst_Streams::shouldRefuseFileTheUserCannotWrite()
{
    QFETCH(bool, fileExists);
    QFETCH(int, mode);
    QFETCH(bool, asRoot);
    if (asRoot && ::geteuid() != 0)
        QSKIP("Runs only where the tests run as root.");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // QTemporaryDir creates its directory for the owner alone, so a child with another user could
    // not pass through it.
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
    const QString dir = root.filePath(QStringLiteral("town"));
    const QByteArray dirName = QFile::encodeName(dir);
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + u'/' + kFileName;
    const QByteArray oldContent = "old content";
    if (fileExists) {
        // Hands the directory to the child's user, who must be able to write there for the probe
        // below to succeed.
        QVERIFY(::chown(dirName.constData(), Unprivileged::childUid(), Unprivileged::childGid()) == 0);
        QVERIFY(writeFile(path, oldContent));
        // Comes after the write, which creates the file and could not open it for writing under
        // these modes without root's rights.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    } else {
        QVERIFY(::chmod(dirName.constData(), 0555) == 0);
    }

    const auto run = asRoot ? Unprivileged::runInChild : Unprivileged::runAsUnprivileged;
    // Failed preconditions are returned as text instead of being checked with QVERIFY, so they
    // reach the parent in child.report and show up in the comparison there.
    const auto child = run([&]() -> QString {
        if (asRoot && ::geteuid() != 0)
            return QStringLiteral("the child is not root");
        // Reaching the directory must work, so that the refusal is the file's own.
        if (::access(dirName.constData(), R_OK | X_OK) != 0)
            return QStringLiteral("the child cannot reach the directory");
        // Proves that the directory is writable, which leaves the file's own mode as the ground
        // for the refusal. In the other case the directory is read-only on purpose.
        if (fileExists && !writeFile(dir + QStringLiteral("/probe"), "probe"))
            return QStringLiteral("the child cannot write into the directory");
        return failureOf<EFCreateError>([&] { TFileStream stream(path, fmCreate); });
    });

    QVERIFY2(child.completed, qPrintable(child.report));
    QCOMPARE(child.report, createError(path, QStringLiteral("Permission denied")));
    // A refused creation must not have emptied the file first. The parent can read even the file
    // with mode 0, because that row runs only as root.
    if (fileExists)
        QCOMPARE(contentOf(path), oldContent);
    else
        QVERIFY(!QFileInfo::exists(path));
}

void tst_Streams::shouldRefuseFileHeldByAnotherOpener_data()
{
    QTest::addColumn<Holder>("holder");

    QTest::newRow("shared lock of the open table") << Holder::SharedLockOfTable;
    QTest::newRow("another creation still open") << Holder::OpenFileStream;
}

void tst_Streams::shouldRefuseFileHeldByAnotherOpener()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kFileName);
    const QByteArray heldContent = "the database of the running copy";

    // The value -1 means that no lock is held, and the release below relies on it.
    int lockFd = -1;
    std::unique_ptr<TFileStream> firstStream;
    if (holder == Holder::SharedLockOfTable) {
        QVERIFY(writeFile(path, heldContent));
        lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lockFd >= 0);
        // Such a lock belongs to the opened file and not to the process, so a second open in the
        // same process meets it like a stranger's. A read-only descriptor is enough to take it.
        QVERIFY(::flock(lockFd, LOCK_SH | LOCK_NB) == 0);
    } else {
        // The first stream stays open during the second creation, so it has to keep others out by
        // itself.
        firstStream = std::make_unique<TFileStream>(path, fmCreate);
        firstStream->WriteBuffer(heldContent.constData(), heldContent.size());
    }

    // The destructor does not run for an object whose constructor threw, so the constructor must
    // close its descriptor before it throws. A leak would raise the count by one.
    const qsizetype descriptorsBefore = openDescriptors();
    QCOMPARE(failureOf<EFCreateError>([&] { TFileStream stream(path, fmCreate); }),
             createError(path, QStringLiteral(
                                   "The process cannot access the file because it is being used by another process")));
    QCOMPARE(openDescriptors(), descriptorsBefore);
    // The content must survive the refused attempt. For the open stream this also shows that
    // WriteBuffer passes its bytes to the system without waiting for Close.
    QCOMPARE(contentOf(path), heldContent);

    if (lockFd >= 0)
        ::close(lockFd);
    // Does nothing when the pointer is empty, so one path releases both kinds of holder. The
    // creation that follows must then succeed and empty the file.
    firstStream.reset();
    TFileStream afterRelease(path, fmCreate);
    QCOMPARE(afterRelease.Size(), 0);
}

void tst_Streams::shouldNotFollowPlantedSymlink_data()
{
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("symlink to an existing file") << true;
    // Following this link would create the target, so the test checks that it is still absent.
    QTest::newRow("dangling symlink") << false;
}

void tst_Streams::shouldNotFollowPlantedSymlink()
{
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kFileName);
    const QString target = dir.filePath(QStringLiteral("victim"));
    const QByteArray targetContent = "someone else's file";
    if (targetExists)
        QVERIFY(writeFile(target, targetContent));
    // The link stands at path, where the stream wants to create its file, and points to target.
    QVERIFY(QFile::link(target, path));

    QCOMPARE(failureOf<EFCreateError>([&] { TFileStream stream(path, fmCreate); }),
             createError(path, QStringLiteral("Too many levels of symbolic links")));
    if (targetExists)
        QCOMPARE(contentOf(target), targetContent);
    else
        QVERIFY(!QFileInfo::exists(target));
    // The link must still be there: replacing it with a new file would count as a failure too.
    QVERIFY(QFileInfo(path).isSymLink());
}

void tst_Streams::shouldNameFullPathInCreateError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");

    QTest::newRow("bare name in the current directory") << kFileName << true;
    QTest::newRow("name with dot segments") << QStringLiteral("./sub/../") + kFileName << true;
    QTest::newRow("absolute name through a symlinked directory") << QStringLiteral("link/") + kFileName << false;
}

void tst_Streams::shouldNameFullPathInCreateError()
{
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A directory where the file should be: creation fails after the name is resolved.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    // Together with the next line this puts a directory at each name the rows resolve to, so all
    // rows fail for the same reason.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/") + kFileName));
    QVERIFY(QDir(dir.path()).mkpath(kFileName));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));

    const CurrentDirectory inside(dir.path());
    QVERIFY(inside.entered());
    const QString fileName = relative ? name : dir.filePath(name);
    // A relative name is expected under the current directory with its links resolved and the dot
    // segments removed, so "./sub/../" leaves no trace. An absolute name is expected as given,
    // with "link" not turned into "real".
    const QString fullPath =
        relative ? QFileInfo(dir.path()).canonicalFilePath() + u'/' + kFileName : dir.filePath(name);

    QCOMPARE(failureOf<EFCreateError>([&] { TFileStream stream(fileName, fmCreate); }),
             createError(fullPath, QStringLiteral("Is a directory")));
}

void tst_Streams::shouldNameLastDirectoryNameWhenCurrentDirectoryIsGone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString gone = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    const CurrentDirectory inside(gone);
    QVERIFY(inside.entered());
    // Linux lets a process remove the directory it stands in. The process stays there, but nothing
    // can be created in it any more.
    QVERIFY(QDir().rmdir(gone));

    // The message must show the path the directory had before it was removed, including its last
    // name "gone".
    QCOMPARE(failureOf<EFCreateError>([&] { TFileStream stream(kFileName, fmCreate); }),
             createError(QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/gone/") + kFileName,
                         QStringLiteral("No such file or directory")));
}

void tst_Streams::shouldRefuseWritesAfterClose()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kFileName);
    TFileStream stream(path, fmCreate);
    stream.WriteBuffer("kept", 4);
    stream.Close();
    // A second Close must be harmless; an exception here would fail the test.
    stream.Close();

    QCOMPARE(failureOf<EWriteError>([&] { stream.WriteBuffer("lost", 4); }), QStringLiteral("Stream write error"));
    QCOMPARE(contentOf(path), QByteArray("kept"));
}

void tst_Streams::shouldFailCopyWhenDiskFills()
{
    constexpr qint64 limit = 100'000;
    const QByteArray source = patterned(1'000'000);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kFileName);

    // The limit holds for a whole process, so it is set in a child and the other tests keep
    // theirs.
    const auto child = Unprivileged::runInChild([&]() -> QString {
        // By default the signal sent for passing the limit ends the process. Ignored, it leaves
        // the write to fail with an error that the stream can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize{};
        if (::getrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return QStringLiteral("getrlimit failed");
        // Only the soft limit is lowered, which needs no special rights; the hard one keeps the
        // value just read.
        fileSize.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return QStringLiteral("setrlimit failed");
        ChunkedSource input(source);
        return failureOf<EWriteError>([&] {
            TFileStream file(path, fmCreate);
            file.CopyFrom(input, input.Size());
        });
    });

    QVERIFY2(child.completed, qPrintable(child.report));
    QCOMPARE(child.report, QStringLiteral("Stream write error"));
    const QByteArray written = contentOf(path);
    // The system cuts the write that crosses the limit short at byte 100,000 and refuses the next.
    // The stream therefore has to go on after the partial write, and what was taken stays in the
    // file.
    QCOMPARE(written.size(), limit);
    QVERIFY(written == source.left(limit));
}

void tst_Streams::shouldWriteEveryByteThroughPartialWrites_data()
{
    QTest::addColumn<qint64>("maxPerWrite");
    QTest::addColumn<qint64>("size");

    // That makes 142 calls of 7 bytes and a last one of 6.
    QTest::newRow("7 bytes a call") << qint64(7) << qint64(1000);
    QTest::newRow("1 byte a call") << qint64(1) << qint64(100);
    QTest::newRow("all at once") << kUnlimited << qint64(1000);
    // Zero bytes written is a refusal elsewhere, but with nothing to write it must not raise an
    // error.
    QTest::newRow("empty buffer") << qint64(7) << qint64(0);
}

void tst_Streams::shouldWriteEveryByteThroughPartialWrites()
{
    QFETCH(qint64, maxPerWrite);
    QFETCH(qint64, size);
    const QByteArray bytes = patterned(size);
    ChunkedSink sink(maxPerWrite);

    QVERIFY_THROWS_NO_EXCEPTION(sink.WriteBuffer(bytes.constData(), bytes.size()));

    QCOMPARE(sink.received, bytes);
}

void tst_Streams::shouldFailWriteThatTakesNothing_data()
{
    QTest::addColumn<qint64>("maxPerWrite");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qint64>("fullAnswer");

    QTest::newRow("takes nothing at once") << kUnlimited << qint64(0) << qint64(0);
    QTest::newRow("fails at once") << kUnlimited << qint64(0) << qint64(-1);
    // The sink takes 7 bytes, then the 3 that still fit, then answers 0.
    QTest::newRow("takes some then nothing") << qint64(7) << qint64(10) << qint64(0);
    QTest::newRow("takes some then fails") << qint64(7) << qint64(10) << qint64(-1);
}

void tst_Streams::shouldFailWriteThatTakesNothing()
{
    QFETCH(qint64, maxPerWrite);
    QFETCH(qint64, capacity);
    QFETCH(qint64, fullAnswer);
    const QByteArray bytes = patterned(100);
    ChunkedSink sink(maxPerWrite, capacity, fullAnswer);

    QCOMPARE(failureOf<EWriteError>([&] { sink.WriteBuffer(bytes.constData(), bytes.size()); }),
             QStringLiteral("Stream write error"));
    // Bytes taken before the refusal stay in order and are not sent twice: the first 10 of 100, or
    // none when the capacity is 0.
    QCOMPARE(sink.received, bytes.left(capacity));
}

void tst_Streams::shouldFailShortRead_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("maxPerRead");
    QTest::addColumn<qint64>("endAnswer");

    QTest::newRow("source ends early") << qint64(5) << kUnlimited << qint64(0);
    // Two reads of 7 bytes give 14 of the 20 wanted, and the third finds the end with 6 missing.
    QTest::newRow("source ends early after partial reads") << qint64(14) << qint64(7) << qint64(0);
    QTest::newRow("source fails") << qint64(5) << kUnlimited << qint64(-1);
}

void tst_Streams::shouldFailShortRead()
{
    QFETCH(qint64, available);
    QFETCH(qint64, maxPerRead);
    QFETCH(qint64, endAnswer);
    ChunkedSource source(patterned(available), maxPerRead, endAnswer);
    // Larger than what any row offers, so the buffer can never be filled.
    char buffer[20];

    QCOMPARE(failureOf<EReadError>([&] { source.ReadBuffer(buffer, sizeof buffer); }),
             QStringLiteral("Stream read error"));
}

void tst_Streams::shouldCopyExactlyCountBytes_data()
{
    QTest::addColumn<qint64>("count");

    QTest::newRow("one byte") << qint64(1);
    // The sizes lie around 65,536, where a copy in chunks of that size changes the number of
    // rounds.
    QTest::newRow("one short of a chunk") << qint64(65'535);
    QTest::newRow("one chunk") << qint64(65'536);
    QTest::newRow("one past a chunk") << qint64(65'537);
    // This is three chunks of 65,536 and a rest of 3,392 bytes.
    QTest::newRow("several chunks") << qint64(200'000);
}

void tst_Streams::shouldCopyExactlyCountBytes()
{
    QFETCH(qint64, count);
    // The ten extra bytes give a copy that ignores count something to take too much of.
    const QByteArray bytes = patterned(count + 10);
    // Both ends move odd amounts, so chunk seams cannot line up with their calls.
    ChunkedSource source(bytes, 7);
    // One chunk of 65,536 is 9,362 reads of 7 bytes with 2 left over, and 65 writes of 1000 with
    // 536 left over.
    ChunkedSink sink(1000);

    qint64 copied = 0;
    QVERIFY_THROWS_NO_EXCEPTION(copied = sink.CopyFrom(source, count));

    QCOMPARE(copied, count);
    QCOMPARE(sink.received.size(), count);
    QVERIFY(sink.received == bytes.left(count));
    // The copy must not read ahead: the ten extra bytes have to remain in the source for whoever
    // reads next.
    QCOMPARE(source.position(), count);
}

// Starts the tests without a graphical application, so no display is needed. The include after it
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_Streams)
#include "tst_streams.moc"

// Writing out the embedded directory at window creation, opening it, and what
// the user sees when either fails.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TStaticText.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/DirectoryFixture.h"
#include "support/MessageBoxCatcher.h"
#include "support/SuiteApplication.h"
#include "support/TemporaryCurrentDirectory.h"
#include "support/Unprivileged.h"
#include "support/WindowFixture.h"
#include "TApplication.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A bare name: the program writes it into the current directory, which is why each test enters a
// directory of its own.
const QString kFile = QStringLiteral("`tmp.dll");

// The database as the program carries it in its resources. An empty result stands for a resource
// that cannot be opened, and initTestCase stops on it by its size.
QByteArray Embedded()
{
    QFile resource(QStringLiteral(":/RCDATA/1"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

// Gives a fixed text when the path cannot be opened, as with a missing file or a directory. A
// comparison with real content then fails legibly, while a directory compares equal to itself
// before and after.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A failed check in here leaves this helper and not the test that called it. A caller that must
// not go on has to ask QTest::currentTestFailed() itself.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lists hidden and system entries too, so a broken link or a dot file left behind would show up.
QStringList Entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray RandomBytes(qsizetype size)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The upper
    // bound 256 is exclusive: values run from 1 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240109);
    for (char &byte : bytes)
        byte = char(generator.bounded(1, 256));  // no zero first byte: a journal that looks alive
    return bytes;
}

// The journal that the engine leaves when a change to the database is cut
// off half way: taken while the change is still open, as a crash leaves it.
void MakeHotJournal(const QByteArray &database, QByteArray &journal)
{
    // Stays empty when any step below fails, and the check at the end then reports 0 bytes. The
    // result goes out through a parameter because QVERIFY2 needs a function returning void.
    journal.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crashed.db"));
    WriteFile(path, database);
    sqlite3 *db = nullptr;
    // Holds db by reference, as the handle is not filled in until sqlite3_open below.
    const auto exec = [&](const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    // With ten pages of cache the engine must write changed pages to the file before any commit,
    // and it puts their originals in the journal first. The journal is thus on disk with its
    // content while the transaction is still open.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK && exec("PRAGMA cache_size = 10")
        && exec("BEGIN") && exec("DELETE FROM \"Общий\" WHERE \"Код\" % 2 = 0"))
        journal = Contents(path + QStringLiteral("-journal"));
    // Comes after the journal has been read, because ending the transaction does away with it.
    exec("ROLLBACK");
    sqlite3_close(db);
    // The journal's magic number, with the change's original pages behind it.
    QVERIFY2(journal.startsWith(QByteArray::fromHex("d9d505f920a163d7")) && journal.size() > 100'000,
             qPrintable(QStringLiteral("no hot journal: %1 bytes").arg(journal.size())));
}

// What creating the window leaves behind, in one line, for the child cases.
QString CreationOutcome()
{
    // The catcher stands before the window, as the boxes come up while the window is being
    // created. The line holds the box texts, open or closed, on or off, and the status: "Stream
    // write error.|closed|on|" means one box, a closed table, an enabled data source and an empty
    // status line.
    MessageBoxCatcher catcher;
    const auto form = WindowFixture::Create();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(catcher.Texts().join(u'/'), form->ADOTable1->Active() ? "open" : "closed",
             form->DataSource1->Enabled() ? "on" : "off", form->Label7->Caption());
}

}  // namespace

// Each test starts in an empty current directory, puts there what an earlier run might have left,
// creates a window and looks at three things: the boxes shown, the state of the table, and the
// bytes on disk. Cases that change the user or the process limits run in a child process and send
// back one line from CreationOutcome.
class DatabaseTest : public QObject {
    Q_OBJECT

    SuiteApplication application_;
    // Made anew by init() and removed by cleanup(), so no test or data row sees files of another.
    std::unique_ptr<TemporaryCurrentDirectory> dir_;
    // Read once and then left alone: the bytes that a good copy on disk must equal.
    QByteArray embedded_;

    // Needs dir_, so it may be called between init() and cleanup() but not from initTestCase().
    QString FullPath() const { return QDir(dir_->path()).filePath(kFile); }

private slots:
    void initTestCase()
    {
        setlocale(LC_MESSAGES, "C");  // the system's error texts, as compared below
        embedded_ = Embedded();
        // A missing or cut resource stops the whole suite here, instead of failing each test with
        // a confusing difference.
        QVERIFY(embedded_.size() > 1'000'000);
        QVERIFY(embedded_.startsWith("SQLite format 3"));
    }

    void init()
    {
        dir_ = std::make_unique<TemporaryCurrentDirectory>();
        QVERIFY(dir_->isValid());
        QVERIFY(dir_->entered());
    }

    // The windows are locals of the tests and already gone by now, so their tables no longer hold
    // the file when the directory is removed.
    void cleanup() { dir_.reset(); }

    void shouldWriteDatabaseAndShowEntryCountInFreshDirectory()
    {
        MessageBoxCatcher catcher;
        auto form = WindowFixture::Create();
        QCOMPARE(catcher.Texts(), QStringList());
        // Compared after the table was opened, so this also shows that opening changes no byte of
        // the file.
        QCOMPARE(Contents(FullPath()), embedded_);
        QVERIFY(form->ADOTable1->Active());
        QCOMPARE(form->ADOTable1->RecordCount(), 42869);
        QCOMPARE(form->Label7->Caption(), QStringLiteral("Записей в базе 42869"));
        // The rows stay hidden: one empty row under the titles.
        QVERIFY(!form->DataSource1->Enabled());
        // With the data source disabled the grid gives one blank row, although the table holds
        // 42869 records.
        QCOMPARE(form->DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form->DBGrid1->model()->data(form->DBGrid1->model()->index(0, 0)), QVariant());
        QVERIFY(form->ADOTable1->Filter().isEmpty());
        QVERIFY(!form->ADOTable1->Filtered());
        QCOMPARE(form->ADOTable1->RecNo(), 0);
    }

    // The rows the program carries are the ones its database gives: the window
    // takes them for the copy it writes, and they read as the file read anew.
    void shouldOpenCarriedRowsOfCarriedDatabase()
    {
        // Has to come before the window is created, since the window takes up the rows while it
        // opens its table.
        TForm1::ReadDirectoryAhead();
        auto form = WindowFixture::Create();
        TADOTable &carried = *form->ADOTable1;
        QVERIFY(carried.RowsReadAhead());
        auto read = DirectoryFixture::MakeTable(FullPath());
        read->Open();
        // Confirms that the second table really read the file; otherwise the loop would compare
        // the carried rows with themselves.
        QVERIFY(!read->RowsReadAhead());
        // Equal counts come first, so that the loop below uses no index that one of the tables
        // lacks.
        QCOMPARE(carried.RecordCount(), read->RecordCount());
        for (int i = 0; i < read->ViewCount(); ++i)
            for (int c = 0; c < int(read->Fields().size()); ++c)
                if (carried.ViewText(i, c) != read->ViewText(i, c))
                    QFAIL(qPrintable(QStringLiteral("entry %1, field %2: carried \"%3\", read \"%4\"")
                                         .arg(i)
                                         .arg(c)
                                         .arg(carried.ViewText(i, c), read->ViewText(i, c))));
    }

    void shouldReplaceLongerOldFileWhole()
    {
        // The old file is 100,000 bytes longer than the copy. Writing over it without cutting it
        // would leave a tail of "x" behind.
        WriteFile(FullPath(), QByteArray(embedded_.size() + 100'000, 'x'));
        MessageBoxCatcher catcher;
        auto form = WindowFixture::Create();
        QCOMPARE(catcher.Texts(), QStringList());
        QCOMPARE(Contents(FullPath()), embedded_);
        QCOMPARE(form->ADOTable1->RecordCount(), 42869);
    }

    void shouldCloseTableAndKeepFileWhenWindowGoes()
    {
        {
            MessageBoxCatcher catcher;
            auto form = WindowFixture::Create();
            // Closes the table while the form object still exists, so that its state can be read
            // on the next line.
            form->DoDestroy();
            QVERIFY(!form->ADOTable1->Active());
        }
        QCOMPARE(Contents(FullPath()), embedded_);
        // The next start in the same directory replaces it without a word.
        MessageBoxCatcher catcher;
        // This works without a box because the first table is closed; a table still open would
        // hold the file, as in the locked case below.
        auto form = WindowFixture::Create();
        QCOMPARE(catcher.Texts(), QStringList());
        QVERIFY(form->ADOTable1->Active());
    }

    void shouldReportFileThatCannotBeReplaced_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("held by an open table")
            << "locked"
            << "The process cannot access the file because it is being used by another process";
        // The error of the system when a file is opened without following links and its last part
        // is one. The text is compared in English, hence the "C" messages set in initTestCase.
        QTest::newRow("symbolic link is not followed") << "symlink"
                                                       << "Too many levels of symbolic links";
    }
    void shouldReportFileThatCannotBeReplaced()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const QByteArray old = "an older copy that must survive";
        // Lives to the end of the test, so that the file is still held when the window tries to
        // replace it.
        std::unique_ptr<TADOTable> holder;
        // The file whose bytes must survive: the database itself when it is locked, the link's
        // target when it is a link.
        QString victim = FullPath();
        if (how == "locked") {
            DirectoryFixture::Write(FullPath(), {{"Иванов", "", "", "", "", "г", ""}});
            holder = DirectoryFixture::MakeTable(FullPath());
            holder->Open();
        } else {
            victim = dir_->filePath(QStringLiteral("victim.txt"));
            WriteFile(victim, old);
            QVERIFY(QFile::link(victim, FullPath()));
        }
        const QByteArray before = Contents(victim);

        MessageBoxCatcher catcher;
        auto form = WindowFixture::Create();
        // Exactly one box: after the failed write no second message about the table may follow.
        QCOMPARE(catcher.boxes.size(), 1);
        const MessageBoxCatcher::Box &box = catcher.boxes.front();
        QCOMPARE(box.text, QStringLiteral("Cannot create file \"%1\". %2.").arg(FullPath(), reason));
        QCOMPARE(box.title, QStringLiteral("Vekora 3"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(Contents(victim), before);
        // The window still opens, with the table closed and the status line empty.
        QVERIFY(!form->ADOTable1->Active());
        // The reverse of a good start, where the data source is off and the table open.
        QVERIFY(form->DataSource1->Enabled());
        QCOMPARE(form->Label7->Caption(), QString());
        QCOMPARE(form->DBGrid1->model()->rowCount(), 1);
    }

    void shouldReportReadOnlyFile_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("as an unprivileged user") << false;
        // Root passes the permission bits; the file must stay read-only all the same.
        QTest::newRow("as root") << true;
    }
    void shouldReportReadOnlyFile()
    {
        QFETCH(bool, asRoot);
        if (asRoot && ::geteuid() != 0)
            QSKIP("Runs only where the tests run as root.");
        WriteFile(FullPath(), "read-only copy");
        QVERIFY(QFile::setPermissions(FullPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Lets any user enter and write in the directory, so the refusal comes from the file's own
        // mode.
        QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0777), 0);
        // Runs in a child, so giving up root there does not touch the tests that follow.
        const auto result =
            asRoot ? Unprivileged::runInChild(CreationOutcome) : Unprivileged::runAsUnprivileged(CreationOutcome);
        QVERIFY2(result.completed, qPrintable(result.report));
        QCOMPARE(result.report,
                 QStringLiteral("Cannot create file \"%1\". Permission denied.|closed|on|").arg(FullPath()));
        // The directory is writable, so deleting the file and making a new one would have been
        // possible. The old bytes show that this is not done.
        QCOMPARE(Contents(FullPath()), QByteArray("read-only copy"));
    }

    // What a crash of some other opener, or a copy from elsewhere, may leave
    // beside the file: the program reads its own file as written.
    void shouldOpenFileWrittenWholeDespiteLeftoverSideFile_data()
    {
        // The side files are named as SQLite names them: the database's name with -journal, -wal
        // or -shm added.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("random journal") << kFile + "-journal"
                                        << "random";
        QTest::newRow("hot journal of an interrupted change") << kFile + "-journal"
                                                              << "hot journal";
        QTest::newRow("directory in place of the journal") << kFile + "-journal"
                                                           << "directory";
        QTest::newRow("random write-ahead log") << kFile + "-wal"
                                                << "random";
        QTest::newRow("directory in place of the write-ahead log") << kFile + "-wal"
                                                                   << "directory";
        QTest::newRow("random shared-memory index") << kFile + "-shm"
                                                    << "random";
    }
    void shouldOpenFileWrittenWholeDespiteLeftoverSideFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString sidePath = dir_->filePath(name);
        if (kind == "directory") {
            QVERIFY(QDir(dir_->path()).mkdir(name));
        } else {
            QByteArray bytes = RandomBytes(20'000);
            if (kind == "hot journal")
                MakeHotJournal(embedded_, bytes);
            // MakeHotJournal may have failed inside its own checks, which return no further than
            // that helper. Without this the test would go on with a useless journal.
            if (QTest::currentTestFailed())
                return;
            WriteFile(sidePath, bytes);
        }
        const QStringList entriesBefore = Entries(dir_->path());
        const QByteArray sideBefore = Contents(sidePath);

        MessageBoxCatcher catcher;
        auto form = WindowFixture::Create();
        QCOMPARE(catcher.Texts().join(u'\n'), QString());
        QVERIFY(form->ADOTable1->Active());
        QCOMPARE(form->ADOTable1->RecordCount(), 42869);
        QCOMPARE(form->Label7->Caption(), QStringLiteral("Записей в базе 42869"));
        form->DoDestroy();
        // Nothing of the engine's was read back into the file, removed or made beside it.
        QCOMPARE(Contents(FullPath()), embedded_);
        // The hot journal holds original pages of this same database, so playing it back could
        // leave the file's bytes equal. Its disappearance or change is what would give that away.
        QCOMPARE(Contents(sidePath), sideBefore);
        // Whatever was there before plus the database file, and nothing more. Joined into one
        // line, a difference shows all names at once.
        QStringList expected = entriesBefore;
        if (!expected.contains(kFile))
            expected << kFile;
        expected.sort();
        QCOMPARE(Entries(dir_->path()).join(u'|'), expected.join(u'|'));
    }

    void shouldReportDiskFullDuringCopy()
    {
        // The limit is set inside the child, which leaves this process free to write the whole
        // file further down.
        const auto result = Unprivileged::runInChild([&] {
            // As the program's own start sets it (tst_startup tries the program itself).
            std::signal(SIGXFSZ, SIG_IGN);
            // A write past 100,000 bytes fails, and the database has more than 1,000,000, so the
            // copy must break off. The signal for this would end the process by default; ignored
            // as above, it leaves an ordinary write error.
            const rlimit limit{100'000, 100'000};
            setrlimit(RLIMIT_FSIZE, &limit);
            return CreationOutcome();
        });
        QVERIFY2(result.completed, qPrintable(result.report));
        QCOMPARE(result.report, QStringLiteral("Stream write error.|closed|on|"));
        const qint64 written = QFileInfo(FullPath()).size();
        // Part of the copy stays on disk, which is the state that the next start has to cope with.
        QVERIFY(written > 0 && written <= 100'000);
        // The next start, with room to write, replaces the short file.
        MessageBoxCatcher catcher;
        auto form = WindowFixture::Create();
        QCOMPARE(catcher.Texts(), QStringList());
        QCOMPARE(Contents(FullPath()), embedded_);
    }
};

// The test object, with its SuiteApplication member, is constructed after the QApplication that
// this macro makes.
QTEST_MAIN(DatabaseTest)
#include "tst_database.moc"

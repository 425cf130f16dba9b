/*
 * Runs the command-line tool at MKDIRECTORY_PATH as a child process and checks what it leaves
 * behind: its exit code, its standard error text and the SQLite file it wrote. initTestCase builds
 * one sample database with default arguments, and the tests of schema, numbering, category shares,
 * widths and awkward values only read that file. The remaining tests run the tool again with other
 * arguments or with a CSV file they have just written, then open the result through Database or
 * look for leftover files. Everything lives in one temporary directory where file names are
 * reused, so a test has to write or rebuild its inputs first.
 */
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

struct Column {
    const char *name;
    const char *type;
    qsizetype width;  // characters; 0 for Код
};

// Stands in the table's column order, because the schema test compares entry i with column i of
// the table and the width test uses the index of the SELECT * column. Entry 0 must stay the
// integer key: both tests treat index 0 specially.
const Column columns[] = {
    {"Код", "INTEGER", 0},           {"ФАМИЛИЯ", "VARCHAR(60)", 60},   {"УЛИЦА", "VARCHAR(60)", 60},
    {"ДОМ", "VARCHAR(4)", 4},        {"КВАРТИРА", "VARCHAR(4)", 4},    {"ТЕЛЕФОН", "VARCHAR(6)", 6},
    {"ПРИМЕЧАНИЕ", "VARCHAR(2)", 2}, {"ДОЛЖНОСТЬ", "VARCHAR(70)", 70},
};

// Number of entries the tool writes when --count is absent, with --seed or without it. The
// percentage bounds below use integer division, so 2 percent is 42869 * 2 / 100 = 857.
constexpr qint64 sampleCount = 42869;
const QByteArray csvHeader = "Код,ФАМИЛИЯ,УЛИЦА,ДОМ,КВАРТИРА,ТЕЛЕФОН,ПРИМЕЧАНИЕ,ДОЛЖНОСТЬ\n";

struct Run {
    int exitCode = -1;
    QString errors;
};

// An empty inChild means no modifier. Otherwise it runs in the child process after the fork and
// before the tool's program is loaded, so limits and signal settings made there leave the test
// process untouched.
Run runTool(const QStringList &arguments, std::function<void()> inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(MKDIRECTORY_PATH), arguments);
    // waitForFinished is false when the tool did not start or is still running after 120 seconds;
    // a crash finishes but gives CrashExit. These cases return the default Run, whose exit code -1
    // matches none of the expected 0, 1 and 2.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 done = 0; done < bytes.size();) {
        // write may take fewer bytes than offered, so the loop goes on from the first byte not yet
        // taken. Zero counts as failure too, as it would otherwise repeat without end.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return file.flush() && (file.close(), file.error() == QFileDevice::NoError);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    default: return QStringLiteral("<unexpected storage class %1>").arg(sqlite3_column_type(statement, column));
    }
}

class Database {
public:
    explicit Database(const QString &path)
    {
        sqlite3 *db = nullptr;
        // Without the create flag a missing file is an error and is not brought into being by the
        // check itself. SQLite looks at the contents only at the first statement, so SQLITE_OK
        // does not yet prove that the file is a database.
        opened_ = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        db_.reset(db);
    }

    bool isOpen() const { return opened_; }

    // Every row as a list of Qt values: NULL stays a null QVariant, so '' and NULL differ.
    QList<QVariantList> rows(const QString &sql) const
    {
        QList<QVariantList> result;
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db_.get()));
            return result;
        }
        // Finalizes the statement on leaving the function. sqlite3_close refuses to close a
        // connection that still has unfinalized statements, so this must happen before the
        // Database goes away.
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(raw); ++i)
                row << columnValue(raw, i);
            result << row;
        }
        return result;
    }

    // Takes the first column of the first row. No row gives -1, which no count can be, so a failed
    // query is not mistaken for an empty table; a NULL there converts to 0.
    qint64 number(const QString &sql) const
    {
        const QList<QVariantList> result = rows(sql);
        return result.isEmpty() || result.first().isEmpty() ? -1 : result.first().first().toLongLong();
    }

    sqlite3 *handle() const { return db_.get(); }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_{nullptr, &sqlite3_close};
    bool opened_ = false;
};

}  // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase first. A slot
// named after a test plus _data fills the table whose rows that test is then run for, one at a
// time.
class TestMkdirectory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void shouldWriteExactlyTheDirectorySchema();
    void shouldNumberSampleEntriesFromOne();
    void shouldGiveCategoriesTheirUsualShares();
    void shouldKeepEveryValueValidUtf8WithinItsWidth();
    void shouldContainAwkwardValuesInModestShares_data();
    void shouldContainAwkwardValuesInModestShares();

    void shouldWriteIdenticalFilesForIdenticalArguments_data();
    void shouldWriteIdenticalFilesForIdenticalArguments();
    void shouldWriteAnotherTownForAnotherSeed();
    void shouldWriteRequestedNumberOfEntries_data();
    void shouldWriteRequestedNumberOfEntries();
    void shouldReplaceOldFileAndLeaveNoTemporary();
    void shouldLeaveNoFileWhenWritingFails();

    void shouldRoundTripCsvExactly_data();
    void shouldRoundTripCsvExactly();
    void shouldBuildEmptyTableFromHeaderOnlyCsv();
    void shouldRejectBadCsvAndLeaveNoFile_data();
    void shouldRejectBadCsvAndLeaveNoFile();
    void shouldRejectBadInvocationAndLeaveNoFile_data();
    void shouldRejectBadInvocationAndLeaveNoFile();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QString sample_;
};

void TestMkdirectory::initTestCase()
{
    QVERIFY(dir_.isValid());
    sample_ = path("sample.db");
    const Run run = runTool({"--out", sample_});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
}

void TestMkdirectory::shouldWriteExactlyTheDirectorySchema()
{
    const Database db(sample_);
    QVERIFY(db.isOpen());

    // Lists the whole sqlite_master, so an extra table or an automatic index fails the comparison.
    // The order is by bytes: the Latin P of PrimaryKey comes before the Cyrillic letters, hence
    // the index first.
    const QList<QVariantList> objects = db.rows("SELECT type, name, tbl_name FROM sqlite_master ORDER BY name");
    const QList<QVariantList> expectedObjects = {
        {"index", "PrimaryKey", "Общий"},
        {"table", "Общий", "Общий"},
    };
    QCOMPARE(objects, expectedObjects);

    const QList<QVariantList> info = db.rows(R"(SELECT name, type, pk FROM pragma_table_info('Общий'))");
    QCOMPARE(info.size(), qsizetype(std::size(columns)));
    for (qsizetype i = 0; i < info.size(); ++i) {
        // pk is a 1-based position within the primary key and 0 outside it, so a key of one column
        // gives 1 for Код and 0 for the others.
        const Column &column = columns[i];
        const QVariantList expected{QString::fromUtf8(column.name), QString::fromUtf8(column.type),
                                    QVariant::fromValue<qint64>(i == 0 ? 1 : 0)};
        QCOMPARE(info[i], expected);
    }

    const QList<QVariantList> indexes = db.rows(R"(SELECT name, "unique" FROM pragma_index_list('Общий'))");
    QCOMPARE(indexes, (QList<QVariantList>{{"PrimaryKey", QVariant::fromValue<qint64>(1)}}));
    QCOMPARE(db.rows("SELECT name FROM pragma_index_info('PrimaryKey')"), (QList<QVariantList>{{"Код"}}));
    QCOMPARE(db.number("PRAGMA page_size"), qint64(4096));
    QCOMPARE(db.rows("PRAGMA integrity_check"), (QList<QVariantList>{{"ok"}}));
}

void TestMkdirectory::shouldNumberSampleEntriesFromOne()
{
    const Database db(sample_);
    // Four figures that together prove the codes run from 1 to n without gap or repeat: n distinct
    // integers with minimum 1 and maximum n leave no other choice. Codes 1, 2, 4 would give
    // maximum 4 for 3 rows, and 1, 1, 3 only 2 distinct values.
    const QList<QVariantList> range =
        db.rows(R"(SELECT count(*), min("Код"), max("Код"), count(DISTINCT "Код") FROM "Общий")");
    const qint64 n = sampleCount;
    QCOMPARE(range, (QList<QVariantList>{{QVariant::fromValue(n), QVariant::fromValue<qint64>(1),
                                          QVariant::fromValue(n), QVariant::fromValue(n)}}));
}

void TestMkdirectory::shouldGiveCategoriesTheirUsualShares()
{
    const Database db(sample_);
    const char *const usualOrder[] = {"г", "д", "т", "п", "дп"};
    // Starts at the total, so the first code need only be rarer than the whole table; from then on
    // each count must be below the one before, which checks the order г, д, т, п, дп strictly.
    qint64 previous = sampleCount;
    qint64 usual = 0;
    for (const char *code : usualOrder) {
        const qint64 count =
            db.number(QStringLiteral(R"(SELECT count(*) FROM "Общий" WHERE "ПРИМЕЧАНИЕ" = '%1')").arg(code));
        QVERIFY2(count > 0 && count < previous, code);
        previous = count;
        usual += count;
    }
    const qint64 g = db.number(R"(SELECT count(*) FROM "Общий" WHERE "ПРИМЕЧАНИЕ" = 'г')");
    // With 42869 entries the limits come to 19291 and 27864, both excluded.
    QVERIFY2(g > sampleCount * 45 / 100 && g < sampleCount * 65 / 100, qPrintable(QString::number(g)));
    const qint64 enterprises = db.number(R"(SELECT count(*) FROM "Общий" WHERE "ПРИМЕЧАНИЕ" IN ('п', 'дп'))");
    QVERIFY2(enterprises > sampleCount * 7 / 100 && enterprises < sampleCount * 15 / 100,
             qPrintable(QString::number(enterprises)));
    // Codes outside the five exist, but only as the odd slip.
    QVERIFY(usual < sampleCount);
    // The limit is 42440, so at most 428 entries may carry another code or none, and the line
    // above demands at least one.
    QVERIFY(usual > sampleCount * 99 / 100);
}

// Steps the statement itself and does not go through rows, because QString::fromUtf8 there
// replaces malformed bytes and would hide the very errors looked for.
void TestMkdirectory::shouldKeepEveryValueValidUtf8WithinItsWidth()
{
    const Database db(sample_);
    sqlite3_stmt *raw = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db.handle(), R"(SELECT * FROM "Общий")", -1, &raw, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);

    qint64 rows = 0;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        ++rows;
        QCOMPARE(sqlite3_column_type(raw, 0), SQLITE_INTEGER);
        for (int i = 1; i < int(std::size(columns)); ++i) {
            const int type = sqlite3_column_type(raw, i);
            QVERIFY2(type == SQLITE_TEXT || type == SQLITE_NULL, columns[i].name);
            // For NULL the pointer is null and the length 0, which makes an empty view that passes
            // both checks below.
            const QByteArrayView bytes(reinterpret_cast<const char *>(sqlite3_column_text(raw, i)),
                                       sqlite3_column_bytes(raw, i));
            // Stateless makes a sequence cut off at the end of the value an error; otherwise the
            // decoder would hold it back for a next call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Decoding happens in this conversion to QString, so hasError means something only
            // after it.
            const QString text = decoder(bytes);
            const QString where = QStringLiteral("Код %1, %2: '%3'")
                                      .arg(sqlite3_column_int64(raw, 0))
                                      .arg(QString::fromUtf8(columns[i].name), text);
            QVERIFY2(!decoder.hasError(), qPrintable(where));
            // toUcs4 counts code points. The size of the QString would count a character outside
            // the basic plane twice, while SQLite's length counts it once.
            QVERIFY2(text.toUcs4().size() <= columns[i].width, qPrintable(where));
        }
    }
    QCOMPARE(rows, sampleCount);
}

void TestMkdirectory::shouldContainAwkwardValuesInModestShares_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("atMostPercent");

    QTest::newRow("apostropheInName") << R"(instr("ФАМИЛИЯ", '''') > 0)" << 2;
    QTest::newRow("yoInName") << R"(instr("ФАМИЛИЯ", 'ё') > 0 OR instr("ФАМИЛИЯ", 'Ё') > 0)" << 5;
    QTest::newRow("capitalYoInName") << R"(instr("ФАМИЛИЯ", 'Ё') > 0)" << 2;
    QTest::newRow("yoInStreet") << R"(instr("УЛИЦА", 'ё') > 0)" << 5;
    QTest::newRow("fullWidthName") << R"(length("ФАМИЛИЯ") = 60)" << 2;
    QTest::newRow("fullWidthStreet") << R"(length("УЛИЦА") = 60)" << 2;
    QTest::newRow("fullWidthHouse") << R"(length("ДОМ") = 4)" << 5;
    QTest::newRow("fullWidthPhone") << R"(length("ТЕЛЕФОН") = 6)" << 30;
    QTest::newRow("fullWidthPosition") << R"(length("ДОЛЖНОСТЬ") = 70)" << 2;
    QTest::newRow("emptyName") << R"(coalesce("ФАМИЛИЯ", '') = '')" << 1;
    QTest::newRow("emptyStreet") << R"(coalesce("УЛИЦА", '') = '')" << 1;
    QTest::newRow("emptyHouse") << R"(coalesce("ДОМ", '') = '')" << 2;
    QTest::newRow("emptyPhone") << R"(coalesce("ТЕЛЕФОН", '') = '')" << 1;
    QTest::newRow("nullPosition") << R"("ДОЛЖНОСТЬ" IS NULL)" << 20;
    // 100 percent sets no upper limit, so only the presence of an empty text matters.
    QTest::newRow("emptyTextPosition") << R"("ДОЛЖНОСТЬ" = '')" << 100;
    QTest::newRow("nullCategory") << R"("ПРИМЕЧАНИЕ" IS NULL)" << 1;
    QTest::newRow("emptyTextCategory") << R"("ПРИМЕЧАНИЕ" = '')" << 1;
    QTest::newRow("capitalCategory") << R"("ПРИМЕЧАНИЕ" = 'Г')" << 1;
    // Capital Г and the empty text have rows of their own and are left out. NULL NOT IN a list is
    // itself NULL in SQL, so entries without a category do not count either.
    QTest::newRow("categoryOutsideTheFive") << R"("ПРИМЕЧАНИЕ" NOT IN ('г', 'д', 'т', 'п', 'дп', 'Г', ''))" << 1;
    QTest::newRow("flatInBlock") << R"("КВАРТИРА" <> '')" << 60;
    // The subquery finds groups of one name and street with three or more different positions; the
    // outer condition then compares the name only. A name with positions A, B and C on one street
    // thus counts with each of its п entries, those on other streets included.
    QTest::newRow("organisationWithSeveralNumbers")
        << R"("ПРИМЕЧАНИЕ" = 'п' AND "ФАМИЛИЯ" IN (SELECT "ФАМИЛИЯ" FROM "Общий" WHERE "ПРИМЕЧАНИЕ" = 'п'
              GROUP BY "ФАМИЛИЯ", "УЛИЦА" HAVING count(DISTINCT "ДОЛЖНОСТЬ") >= 3))"
        << 10;
}

void TestMkdirectory::shouldContainAwkwardValuesInModestShares()
{
    QFETCH(QString, condition);
    QFETCH(int, atMostPercent);

    const Database db(sample_);
    const qint64 count = db.number(QStringLiteral(R"(SELECT count(*) FROM "Общий" WHERE %1)").arg(condition));
    QVERIFY2(count > 0, "none in the sample");
    QVERIFY2(count <= qint64(sampleCount) * atMostPercent / 100, qPrintable(QString::number(count)));
}

void TestMkdirectory::shouldWriteIdenticalFilesForIdenticalArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("defaults") << QStringList();
    QTest::newRow("countAndSeed") << QStringList{"--count", "5000", "--seed", "42"};
}

void TestMkdirectory::shouldWriteIdenticalFilesForIdenticalArguments()
{
    QFETCH(QStringList, arguments);
    for (const QString name : {"first.db", "second.db"})
        QCOMPARE(runTool(QStringList{"--out", path(name)} + arguments).exitCode, 0);

    const QByteArray first = readFile(path("first.db"));
    // readFile gives an empty array for a file it cannot open, and two of those would compare
    // equal.
    QVERIFY(!first.isEmpty());
    QVERIFY(first == readFile(path("second.db")));
}

void TestMkdirectory::shouldWriteAnotherTownForAnotherSeed()
{
    QCOMPARE(runTool({"--out", path("other.db"), "--seed", "7"}).exitCode, 0);
    const Database sample(sample_);
    const Database other(path("other.db"));
    const QString firstHundred = R"(SELECT * FROM "Общий" WHERE "Код" <= 100)";
    // Checked first because an empty or unreadable table would also differ from the sample and let
    // the next check pass.
    QCOMPARE(other.number(R"(SELECT count(*) FROM "Общий")"), sampleCount);
    QVERIFY(sample.rows(firstHundred) != other.rows(firstHundred));
}

void TestMkdirectory::shouldWriteRequestedNumberOfEntries_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("thousand") << 1000;
}

void TestMkdirectory::shouldWriteRequestedNumberOfEntries()
{
    QFETCH(int, count);
    const QString out = path("counted.db");
    QCOMPARE(runTool({"--out", out, "--count", QString::number(count)}).exitCode, 0);

    const Database db(out);
    // min and max are NULL in an empty table. The substitutes 1 and 0 let one expected row, count,
    // 1, count, serve for 0 entries as well as for 1000.
    const QList<QVariantList> range =
        db.rows(R"(SELECT count(*), coalesce(min("Код"), 1), coalesce(max("Код"), 0) FROM "Общий")");
    QCOMPARE(range, (QList<QVariantList>{{QVariant::fromValue<qint64>(count), QVariant::fromValue<qint64>(1),
                                          QVariant::fromValue<qint64>(count)}}));
}

void TestMkdirectory::shouldReplaceOldFileAndLeaveNoTemporary()
{
    const QString out = path("replaced.db");
    QVERIFY(writeFile(out, "not a database"));
    QVERIFY(writeFile(out + ".tmp", "left over from an interrupted build"));

    QCOMPARE(runTool({"--out", out, "--count", "10"}).exitCode, 0);
    QCOMPARE(Database(out).number(R"(SELECT count(*) FROM "Общий")"), qint64(10));
    QVERIFY(!QFile::exists(out + ".tmp"));
}

void TestMkdirectory::shouldLeaveNoFileWhenWritingFails()
{
    const QString out = path("full.db");
    QVERIFY(writeFile(out, "an older build"));
    // Lets the default sample run into a file size limit of 256 * 1024 = 262144 bytes, set for the
    // child only.
    const Run run = runTool({"--out", out}, [] {
        // Exceeding the limit raises SIGXFSZ, which ends a process by default. An ignored signal
        // stays ignored across exec, so the tool gets a failed write it can report and exits with
        // 1.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("full.db.tmp: "), qPrintable(run.errors));
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".tmp"));
}

void TestMkdirectory::shouldRoundTripCsvExactly_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("lf") << QByteArray() << QByteArray("\n");
    QTest::newRow("crlf") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("bomAndCrlf") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n");
}

void TestMkdirectory::shouldRoundTripCsvExactly()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, lineEnd);

    // Both values sit exactly on their limit in characters and far over it in bytes: 60 letters
    // take 120 bytes of UTF-8, and 69 letters with an exclamation mark take 139.
    const QString name60 = QString(60, QChar(u'Ж'));
    const QString position70 = QString(69, QChar(u'ё')) + u'!';
    // The rows come with codes 7, 3, 1000000, 5 and 4, so the tool may not rely on sorted input,
    // and the empty line between them must be skipped. Quoted fields hold commas, doubled quotes
    // and, once, nothing.
    const QByteArrayList lines = {
        // Columns in another order and another case than the table's.
        "ДОЛЖНОСТЬ,код,Фамилия,УЛИЦА,ДОМ,КВАРТИРА,ТЕЛЕФОН,ПРИМЕЧАНИЕ",
        R"("Заказ ""столиков"", банкеты",7,"Кафе 'Уют'",ул.Ленина,12А,,21034,п)",
        "\"Приёмная главы\",3,Администрация с.Ольховка,с.Ольховка,1,,71001,дп",
        ",1000000,О'Коннор Д.,ул.Молодёжная,3/1,120,512345,т",
        "",
        position70.toUtf8() + ",5," + name60.toUtf8() + ",\"пер.Озёрный, 2\",105Б,1,\"\",Г",
        "\"две, три\",4,,,,,,",
    };
    const QByteArray csv = start + lines.join(lineEnd);  // the last row ends the file without a line end

    const QString input = path("directory.csv");
    const QString out = path("fromcsv.db");
    QVERIFY(writeFile(input, csv));
    const Run run = runTool({"--out", out, "--csv", input});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    const auto code = [](qint64 value) { return QVariant::fromValue(value); };
    // In the table's column order and sorted by Код, unlike the input. Fields left empty in the
    // CSV are expected as empty text, which differs from the null QVariant that rows gives for
    // NULL.
    const QList<QVariantList> expected = {
        {code(3), "Администрация с.Ольховка", "с.Ольховка", "1", "", "71001", "дп", "Приёмная главы"},
        {code(4), "", "", "", "", "", "", "две, три"},
        {code(5), name60, "пер.Озёрный, 2", "105Б", "1", "", "Г", position70},
        {code(7), "Кафе 'Уют'", "ул.Ленина", "12А", "", "21034", "п", "Заказ \"столиков\", банкеты"},
        {code(1000000), "О'Коннор Д.", "ул.Молодёжная", "3/1", "120", "512345", "т", ""},
    };
    QCOMPARE(Database(out).rows(R"(SELECT * FROM "Общий" ORDER BY "Код")"), expected);
}

void TestMkdirectory::shouldBuildEmptyTableFromHeaderOnlyCsv()
{
    const QString input = path("header.csv");
    const QString out = path("empty.db");
    QVERIFY(writeFile(input, csvHeader));
    QCOMPARE(runTool({"--out", out, "--csv", input}).exitCode, 0);

    const Database db(out);
    QCOMPARE(db.number(R"(SELECT count(*) FROM "Общий")"), qint64(0));
    QCOMPARE(db.number(R"(SELECT count(*) FROM pragma_table_info('Общий'))"), qint64(std::size(columns)));
}

// Each message is searched for within the tool's error output. The number after the file name is a
// line counted from 1, header included.
void TestMkdirectory::shouldRejectBadCsvAndLeaveNoFile_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");

    const QByteArray good = "1,Иванов И.И.,ул.Ленина,1,2,21000,г,\n";
    const QByteArray good2 = "2,Петрова А.В.,пр.Мира,5,14,21001,г,\n";
    const QByteArray street61 = QString(61, QChar(u'Щ')).toUtf8();
    const QByteArray position71 = QString(71, QChar(u'я')).toUtf8();

    QTest::newRow("tooManyFields") << csvHeader + good + "2,a,b,c,d,e,f,g,h\n"
                                   << "directory.csv:3: 9 fields, expected 8";
    QTest::newRow("tooFewFields") << csvHeader + "1,Иванов,ул.Ленина,1,2,21000,г\n"
                                  << "directory.csv:2: 7 fields, expected 8";
    QTest::newRow("lineCountedInsideQuotedField") << csvHeader + "1,\"Иванов\nИ.И.\" x,ул.Ленина,1,2,21000,г,\n"
                                                  << "directory.csv:3: unexpected text after a closing quote";
    QTest::newRow("quotedEmptyLineIsARow") << csvHeader + good + "\"\"\n"
                                           << "directory.csv:3: 1 field, expected 8";
    QTest::newRow("streetTooLong") << csvHeader + "1,Иванов,ул." + street61 + ",1,,21000,г,\n"
                                   << "directory.csv:2: value of УЛИЦА is 64 characters long, at most 60";
    QTest::newRow("positionTooLong") << csvHeader + good + "2,,,,,,," + position71 + "\n"
                                     << "directory.csv:3: value of ДОЛЖНОСТЬ is 71 characters long, at most 70";
    QTest::newRow("houseTooLongUnderReorderedHeader")
        << QByteArray("ДОМ,Код,ФАМИЛИЯ,УЛИЦА,КВАРТИРА,ТЕЛЕФОН,ПРИМЕЧАНИЕ,ДОЛЖНОСТЬ\n12345,1,,,,,,\n")
        << "directory.csv:2: value of ДОМ is 5 characters long, at most 4";
    QTest::newRow("categoryTooLong") << csvHeader + "1,,,,,,ддп,\n"
                                     << "directory.csv:2: value of ПРИМЕЧАНИЕ is 3 characters long, at most 2";
    QTest::newRow("codeNotANumber") << csvHeader + good + good2 + "abc,,,,,,,\n"
                                    << "directory.csv:4: Код 'abc' is not a positive integer";
    QTest::newRow("codeZero") << csvHeader + "0,,,,,,,\n"
                              << "directory.csv:2: Код '0' is not a positive integer";
    QTest::newRow("codeNegative") << csvHeader + "-4,,,,,,,\n"
                                  << "directory.csv:2: Код '-4' is not a positive integer";
    QTest::newRow("codeEmpty") << csvHeader + ",,,,,,,\n"
                               << "directory.csv:2: Код '' is not a positive integer";
    QTest::newRow("codeWithSpace") << csvHeader + " 5,,,,,,,\n"
                                   << "directory.csv:2: Код ' 5' is not a positive integer";
    QTest::newRow("codeFraction") << csvHeader + "1.5,,,,,,,\n"
                                  << "directory.csv:2: Код '1.5' is not a positive integer";
    QTest::newRow("codeTooLarge") << csvHeader + "99999999999999999999,,,,,,,\n"
                                  << "directory.csv:2: Код '99999999999999999999' is not a positive integer";
    QTest::newRow("codeRepeats") << csvHeader + "40,,,,,,,\n41,,,,,,,\n40,,,,,,,\n"
                                 << "directory.csv:4: Код 40 repeats line 2";
    QTest::newRow("truncatedUtf8") << csvHeader + good + "2,\xD0,,,,,,\n"
                                   << "directory.csv:3: invalid UTF-8";
    QTest::newRow("overlongUtf8") << csvHeader + good + good2 + "3,\xC0\xAF,,,,,,\n"
                                  << "directory.csv:4: invalid UTF-8";
    QTest::newRow("latin1") << csvHeader + "1,M\xFCller,,,,,,\n"
                            << "directory.csv:2: invalid UTF-8";
    QTest::newRow("unterminatedQuote") << csvHeader + good + "2,\"Иванов,,,,,,\n3,,,,,,,\n"
                                       << "directory.csv:3: unterminated quoted field";
    QTest::newRow("textAfterClosingQuote") << csvHeader + "1,\"Иванов\" И.И.,,,,,,\n"
                                           << "directory.csv:2: unexpected text after a closing quote";
    QTest::newRow("quoteInsideUnquotedField") << csvHeader + "1,Кафе \"Уют\",,,,,,\n"
                                              << "directory.csv:2: quote inside an unquoted field";
    // A control character or U+FEFF in a value, and how the message shows the value.
    const auto with = [](const char *before, char control, const char *after) {
        // The control character is added as a single char, so a NUL is kept; inside a C string
        // literal it would end the text there.
        return QByteArray(before) + control + after;
    };
    QTest::newRow("nulInName")
        << csvHeader + good + with("2,Ива", '\0', "нов,ул.Мира,1,,21002,г,\n")
        << "directory.csv:3: value of ФАМИЛИЯ holds the control character U+0000: 'Ива<U+0000>нов'";
    QTest::newRow("tabInStreet")
        << csvHeader + with("1,Иванов,ул.", '\t', "Мира,1,,21002,г,\n")
        << "directory.csv:2: value of УЛИЦА holds the control character U+0009: 'ул.<U+0009>Мира'";
    QTest::newRow("unitSeparatorInCategory")
        << csvHeader + with("1,,,,,,г", '\x1F', ",\n")
        << "directory.csv:2: value of ПРИМЕЧАНИЕ holds the control character U+001F: 'г<U+001F>'";
    QTest::newRow("deleteInPosition")
        << csvHeader + with("1,,,,,,,Слесарь", '\x7F', "\n")
        << "directory.csv:2: value of ДОЛЖНОСТЬ holds the control character U+007F: 'Слесарь<U+007F>'";
    QTest::newRow("escapeInQuotedValue")
        << csvHeader + with("1,\"Кафе ", '\x1B', "[1m\",,,,,,\n")
        << "directory.csv:2: value of ФАМИЛИЯ holds the control character U+001B: 'Кафе <U+001B>[1m'";
    QTest::newRow("controlInCode") << csvHeader + with("1", '\x01', ",,,,,,,\n")
                                   << "directory.csv:2: value of Код holds the control character U+0001: '1<U+0001>'";
    QTest::newRow("lineBreakInQuotedValue")
        << csvHeader + good + "2,,,,,,,\"Приёмная\nглавы\"\n3,,,,,,,\n"
        << "directory.csv:3: value of ДОЛЖНОСТЬ holds the control character U+000A: 'Приёмная<U+000A>главы'";
    // The message names the carriage return, the first of the two, and shows both escaped: the
    // pair is not folded to one line feed.
    QTest::newRow("carriageReturnAndLineFeedInQuotedValue")
        << csvHeader + "1,,\"две\r\nстроки\",,,,,\r\n"
        << "directory.csv:2: value of УЛИЦА holds the control character U+000D: 'две<U+000D><U+000A>строки'";
    QTest::newRow("byteOrderMarkStartingValue")
        << csvHeader + "1,\xEF\xBB\xBFИванов,,,,,,\n"
        << "directory.csv:2: value of ФАМИЛИЯ holds the invisible character U+FEFF: '<U+FEFF>Иванов'";
    // The literal is split because a hex escape takes in each hex digit that follows it, and 003
    // would become part of the last escape.
    QTest::newRow("byteOrderMarkInsideValue")
        << csvHeader + good
               + "2,,,,,21\xEF\xBB\xBF"
                 "003,,\n"
        << "directory.csv:3: value of ТЕЛЕФОН holds the invisible character U+FEFF: '21<U+FEFF>003'";
    // 80 letters and a line feed make 81 characters, over the width of 70 as well, but the control
    // character is what gets reported. The value is cut to 70 letters and three dots, so the line
    // feed itself is not shown.
    QTest::newRow("longValueCutInMessage")
        << csvHeader + "1,,,,,,,\"" + QString(80, QChar(u'ж')).toUtf8() + "\n\"\n"
        << "directory.csv:2: value of ДОЛЖНОСТЬ holds the control character U+000A: '" + QString(70, QChar(u'ж'))
               + "...'";
    QTest::newRow("controlInHeaderShownEscaped")
        << with("Код,ФАМИЛИЯ", '\a', ",УЛИЦА,ДОМ,КВАРТИРА,ТЕЛЕФОН,ПРИМЕЧАНИЕ,ДОЛЖНОСТЬ\n")
        << "directory.csv:1: unknown column 'ФАМИЛИЯ<U+0007>'";
    QTest::newRow("secondByteOrderMarkShownEscaped")
        << "\xEF\xBB\xBF\xEF\xBB\xBF" + csvHeader << "directory.csv:1: unknown column '<U+FEFF>Код'";
    QTest::newRow("carriageReturnAlone") << csvHeader + "1,,,,,,,\r2,,,,,,,\n"
                                         << "directory.csv:2: carriage return without line feed";
    QTest::newRow("headerLacksColumn") << QByteArray("Код,ФАМИЛИЯ,УЛИЦА,ДОМ,КВАРТИРА,ТЕЛЕФОН,ПРИМЕЧАНИЕ\n")
                                       << "directory.csv:1: header lacks column ДОЛЖНОСТЬ";
    QTest::newRow("headerUnknownColumn") << "Адрес," + csvHeader << "directory.csv:1: unknown column 'Адрес'";
    // Column names match without regard to case, so фамилия and ФАМИЛИЯ are the same column, and
    // the message uses the table's spelling.
    QTest::newRow("headerRepeatsColumn") << "фамилия," + csvHeader << "directory.csv:1: column ФАМИЛИЯ appears twice";
    QTest::newRow("emptyFile") << QByteArray() << "directory.csv:1: no header row";
    QTest::newRow("onlyByteOrderMark") << QByteArray("\xEF\xBB\xBF") << "directory.csv:1: no header row";
}

void TestMkdirectory::shouldRejectBadCsvAndLeaveNoFile()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);

    const QString input = path("directory.csv");
    const QString out = path("rejected.db");
    QVERIFY(writeFile(input, csv));
    QVERIFY(writeFile(out, "an older build"));

    const Run run = runTool({"--out", out, "--csv", input});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".tmp"));
}

// Exit code 2 goes with a wrong command line, 1 with files that cannot be read or created. OUT,
// CSV and NODIR are placeholders the test replaces with paths.
void TestMkdirectory::shouldRejectBadInvocationAndLeaveNoFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("noOut") << QStringList{"--count", "10"} << 2 << "--out is required";
    QTest::newRow("unknownOption") << QStringList{"--out", "OUT", "--rows", "10"} << 2 << "unknown option '--rows'";
    QTest::newRow("optionWithoutValue") << QStringList{"--out", "OUT", "--count"} << 2 << "--count wants a value";
    QTest::newRow("countNotANumber") << QStringList{"--out", "OUT", "--count", "many"} << 2
                                     << "--count wants a non-negative number";
    QTest::newRow("negativeCount") << QStringList{"--out", "OUT", "--count", "-1"} << 2
                                   << "--count wants a non-negative number";
    QTest::newRow("countWithCsv") << QStringList{"--out", "OUT", "--csv", "CSV", "--count", "10"} << 2
                                  << "--count and --seed";
    QTest::newRow("missingCsv") << QStringList{"--out", "OUT", "--csv", "CSV"} << 1 << "missing.csv: cannot open";
    QTest::newRow("outInMissingDirectory") << QStringList{"--out", "NODIR/x.db"} << 1 << "x.db.tmp: cannot create";
}

void TestMkdirectory::shouldRejectBadInvocationAndLeaveNoFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString out = path("invoked.db");
    arguments.replaceInStrings("OUT", out);
    arguments.replaceInStrings("CSV", path("missing.csv"));
    arguments.replaceInStrings("NODIR", path("no/such/dir"));

    const Run run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(!QFile::exists(out));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMkdirectory)
#include "tst_mkdirectory.moc"

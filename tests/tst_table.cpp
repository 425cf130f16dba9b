// The directory table over a snapshot: opening, view, filter, sort, steps and
// the failures of each.
#include "TADOTable.h"
#include "support/DirectoryFixture.h"
#include "DirectoryFields.h"
#include "Exceptions.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using namespace DirectoryFixture;

namespace {

// A dozen entries with the awkward cases a real directory has.
const std::vector<Row> kRows = {
    {"Иванов И.И.", "ул.Ленина", "12", "5", "21345", "г", ""},                  // 1
    {"иванова А.П.", "ул.Ленина", "12А", "6", "21346", "г", ""},                // 2
    {"Ёлкин П.С.", "пр.Мира", "3/1", "", "356789", "т", ""},                    // 3
    {"Елизаров В.В.", "ул.Садовая", "9", "", "21400", "д", ""},                 // 4
    {"Школа №3", "ул.Ленина", "10", "", "22001", "п", "Директор"},              // 5
    {"Школа №3", "ул.Ленина", "10", "", "22002", "п", "Вахта"},                 // 6
    {"О'Коннор Д.", "пер.Тихий", "7", "", "21500", "Г", ""},                    // 7
    {"Колхоз \"Рассвет\"", "с.Ольховка", "1", "", "41100", "дп", "Правление"},  // 8
    {"Емельянов К.К.", "ул.Садовая", "9", "", "21401", "", ""},                 // 9
    {QString(60, u'Ж'), "ул.Ленина", "1", "1", "21999", "г ", ""},              // 10
    {"Иванов И.И.", QString(), "2", "", "21000", QString(), ""},                // 11
    {"Семёнов Г.Г.", "ул.Молодёжная", "101", "44", "21777", "д", ""},           // 12
};

// The Код values of the view, in view order, found by stepping through it.
QList<int> ViewCodes(TADOTable &table)
{
    // Reads by view position through ViewText and never calls Next, so tests may call it between a
    // step and a check of the current entry. Column 0 is Код. An empty view gives an empty list.
    QList<int> codes;
    for (int i = 0; i < table.ViewCount(); ++i)
        codes << table.ViewText(i, 0).toInt();
    return codes;
}

// Goes through FieldByName, so it follows the active record and not a view position. With no
// active record the field reads as the empty text, which shouldNotStepInEmptyView relies on.
QString CurrentCode(TADOTable &table) { return table.FieldByName(QStringLiteral("Код"))->AsString(); }

template <typename F> QString FailureText(F &&f)
{
    // Only EDatabaseError is caught; an exception of another type passes through and fails the
    // test that called.
    try {
        f();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    // Stands for success. Tests that look for a part of a message fail on it and print it, and
    // shouldOpenFileOfAnyName compares with it to prove that opening worked.
    return QStringLiteral("(no failure)");
}

enum class Damage { Header, SchemaPage, TableRoot, LastLeaf, CutShort };

// The page's number of the table's root, or of its last leaf in key order.
int PageOfTable(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // Stays 0 when the file does not open, the statement does not compile or no row comes back.
    // Pages count from 1, so the caller can take 0 for failure.
    int page = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            page = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // Closed even when opening failed, because SQLite normally hands back a handle in that case
    // too and it must be released.
    sqlite3_close(db);
    return page;
}

// Spoils one place of a database file, as a bad sector or a cut copy would.
void Damaged(const QString &path, Damage damage)
{
    // The byte offsets below are worked out from this size, so the check of the file's own header
    // further down must hold before anything is written.
    constexpr qint64 kPageSize = 4096;
    const int root = PageOfTable(path, "SELECT rootpage FROM sqlite_master WHERE name = 'Общий'");
    // dbstat spells the way from the root to each page as text, so the greatest path among the
    // leaves is the last leaf in key order. It exists only where SQLite was built with it; without
    // it the page comes back as 0 and the check below fails.
    const int lastLeaf = PageOfTable(path, "SELECT pageno FROM dbstat WHERE name = 'Общий' AND pagetype = 'leaf' "
                                           "ORDER BY path DESC LIMIT 1");
    // Page 1 belongs to the schema, so a table's root lies above it. A small table is a single
    // page, root and leaf at once; asking for a leaf beyond the root makes sure that TableRoot and
    // LastLeaf spoil different pages.
    QVERIFY(root > 1 && lastLeaf > root);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Bytes 16 and 17 of the header hold the page size, high byte first: 10 00 in hex is 4096.
    QCOMPARE(QByteArray(file.read(100)).mid(16, 2), QByteArray::fromHex("1000"));  // the page size
    QVERIFY(file.size() > 8 * kPageSize);
    // Where the b-tree's page type stands: a byte no page may hold there.
    const auto spoilPageType = [&](qint64 page) {
        // Pages count from 1, so page 3 starts at byte 8192. Page 1 begins with the 100 bytes of
        // the file header and its b-tree header follows them, hence the extra 100 there.
        QVERIFY(file.seek((page - 1) * kPageSize + (page == 1 ? 100 : 0)));
        QCOMPARE(file.write("\xFF", 1), 1);
    };
    switch (damage) {
    case Damage::Header:
        QVERIFY(file.seek(0));
        // Covers the whole file header, with the signature by which SQLite knows its files. That
        // is why this case expects "not a database" and the others "malformed".
        QCOMPARE(file.write(QByteArray(100, 'x')), 100);
        break;
    case Damage::SchemaPage: spoilPageType(1); break;
    case Damage::TableRoot: spoilPageType(root); break;
    case Damage::LastLeaf: spoilPageType(lastLeaf); break;
    // The first half stays as it was, header included, so the file still looks like a database and
    // only its later pages are gone.
    case Damage::CutShort: QVERIFY(file.resize(file.size() / 2)); break;
    }
}

// Compared whole and not in part, so the component's name in front belongs to what the tests
// check.
const QString kClosed = QStringLiteral("ADOTable1: Cannot perform this operation on a closed dataset");

// The order gives the column numbers used with ViewText: 0 is Код, 1 ФАМИЛИЯ, 5 ТЕЛЕФОН. A Row has
// no Код and starts at ФАМИЛИЯ, so its cell c is column c + 1 here.
const QStringList kColumns = {"Код", "ФАМИЛИЯ", "УЛИЦА", "ДОМ", "КВАРТИРА", "ТЕЛЕФОН", "ПРИМЕЧАНИЕ", "ДОЛЖНОСТЬ"};

void Exec(sqlite3 *db, const QString &sql)
{
    // SQLite allocates the message, so the text is copied and the message freed before QFAIL,
    // which returns from this function.
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error);
        sqlite3_free(error);
        QFAIL(qPrintable(sql + ": " + text));
    }
}

// A directory big enough to be read by several readers at once: the schema's
// statements, then each row with its own Код, into `into`.
void WriteBig(const QString &path, const QString &schema, const std::vector<std::pair<qint64, Row>> &rows,
              const QString &into = QStringLiteral("Общий"))
{
    // The data rows of one test write to the same path. Without removal, sqlite3_open would open
    // the previous database and the CREATE TABLE would fail on the name already there.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    Exec(db, schema);
    // One transaction for all rows. Otherwise each INSERT would be committed by itself, which is
    // very slow for thousands of rows.
    Exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt *insert = nullptr;
    QStringList quoted;
    for (const QString &c : kColumns)
        quoted << '"' + c + '"';
    // The columns are named, so the schema may have others besides: ЗАМЕТКА in the index case is
    // left out here and stays NULL.
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)").arg(into, quoted.join(',')).toUtf8();
    QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), SQLITE_OK);
    for (const auto &[code, row] : rows) {
        // A stepped statement must be reset before values are bound again. A reset keeps the old
        // bindings, so all eight parameters are bound anew for each row, NULL included.
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, code);
        // Parameters count from 1 and the first is Код, so cell c goes to parameter c + 2: the
        // surname, cell 0, to ?2 and the position, cell 6, to ?8.
        for (int c = 0; c < 7; ++c) {
            // A null QString becomes NULL and an empty one an empty text, so the file can hold
            // both. The bytes die at the end of this pass, before the statement is stepped, so
            // SQLite is told to make its own copy.
            const QByteArray text = row[c].toUtf8();
            if (row[c].isNull())
                sqlite3_bind_null(insert, c + 2);
            else
                sqlite3_bind_text(insert, c + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
    }
    sqlite3_finalize(insert);
    Exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
}

// Every row of the table as SQLite gives it to a plain query, in its order.
std::vector<QStringList> RowsAsSqliteGivesThem(const QString &path)
{
    // There is no ORDER BY on purpose: the order SQLite chooses for these eight columns is the one
    // the table has to show. NULL comes out as an empty string. If the query fails the list is
    // empty, which the count check in the big table test would show.
    std::vector<QStringList> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList quoted;
    for (const QString &c : kColumns)
        quoted << '"' + c + '"';
    const QByteArray sql = ("SELECT " + quoted.join(',') + " FROM \"Общий\"").toUtf8();
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < kColumns.size(); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                                         sqlite3_column_bytes(select, c));
            rows.push_back(row);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

// Random directory texts: few letters, so that values repeat, of ASCII, of
// Russian letters with Ё, of the other Cyrillic capitals that fold, and of a
// few characters outside them all.
class TextMaker {
public:
    // The seed fixes the whole sequence, so each run makes the same texts and a failure can be
    // repeated.
    explicit TextMaker(quint32 seed) : random_(seed) {}
    QString Text(int maxLength, const QString &alphabet = QStringLiteral("аАбБёЁеЕЖжЋћЀѐaAbBzZ 0.1№ßİ"))
    {
        if (random_.bounded(40) == 0)
            return QString();  // NULL
        // Lengths run from 0 to maxLength, both included, since bounded leaves out its upper end.
        // At length 0 nothing is appended and the string stays null, so it is stored as NULL just
        // like the one-in-forty case above.
        QString s;
        // Takes single UTF-16 units, so an alphabet may hold only characters that fit in one unit.
        for (int n = int(random_.bounded(maxLength + 1)); n > 0; --n)
            s += alphabet.at(int(random_.bounded(alphabet.size())));
        return s;
    }
    QString Digits(int maxLength) { return Text(maxLength, QStringLiteral("0123456789")); }
    quint32 Bounded(quint32 n) { return random_.bounded(n); }

private:
    QRandomGenerator random_;
};

std::vector<std::pair<qint64, Row>> BigRows(int count, const std::function<qint64(int)> &code)
{
    // The texts do not depend on the keys: two calls with the same count give the same rows,
    // whatever `code` returns. Adding or reordering a draw changes all the data after it.
    TextMaker maker(20261220);
    std::vector<std::pair<qint64, Row>> rows;
    for (int i = 0; i < count; ++i) {
        // A surname repeats now and then; telephone numbers are digits.
        const QString surname = maker.Bounded(3) == 0 ? maker.Text(3) : maker.Text(14);
        // Digits returns a null string for NULL and for length 0 alike. Both are turned into the
        // empty text here, so the telephone column holds digits or nothing and no NULL.
        QString phone = maker.Digits(6);
        if (phone.isNull())
            phone = QStringLiteral("");
        rows.push_back(
            {code(i), {surname, maker.Text(5), maker.Text(2), maker.Text(2), phone, maker.Text(1), maker.Text(8)}});
    }
    return rows;
}

// SQLite does not enforce the lengths in VARCHAR, so they limit nothing when rows are written. In
// an ordinary table an INTEGER PRIMARY KEY is the rowid itself, so a scan of the table gives the
// rows in order of Код.
const QString kColumnsDeclared =
    QStringLiteral(R"("Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" VARCHAR(60), "УЛИЦА" VARCHAR(60),
    "ДОМ" VARCHAR(4), "КВАРТИРА" VARCHAR(4), "ТЕЛЕФОН" VARCHAR(6), "ПРИМЕЧАНИЕ" VARCHAR(2), "ДОЛЖНОСТЬ" VARCHAR(70))");

QString TableSchema(const QString &name = QStringLiteral("Общий"), const QString &after = QString())
{
    // `after` follows the closing bracket directly. It may be a table option such as WITHOUT
    // ROWID, or a semicolon and further statements, since Exec runs the whole text.
    return QStringLiteral("CREATE TABLE \"%1\" (%2)%3").arg(name, kColumnsDeclared, after);
}

}  // namespace

// Lets a Damage value travel through a test's data table, from addColumn to QFETCH. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class TableTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The standard fixture with kRows, written once in initTestCase and then only read. Tests that
    // need other contents write files of their own in dir_.
    QString path_;
    std::unique_ptr<TADOTable> table_;

    TADOTable &Opened()
    {
        // Each call makes a new table without filter or sort and destroys the one before. A
        // reference from an earlier call is therefore dead after the next one.
        table_ = MakeTable(path_);
        table_->Open();
        return *table_;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the other slots and skips them all if it fails, so they
        // may take path_ for granted.
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("directory.db"));
        Write(path_, kRows);
    }

    void shouldOpenWholeTableWithFirstEntryCurrent()
    {
        TADOTable &table = Opened();
        QVERIFY(table.Active());
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("1"));
        QCOMPARE(table.FieldByName(QStringLiteral("ФАМИЛИЯ"))->AsString(), QStringLiteral("Иванов И.И."));
        // Nothing sorts the view yet, so it shows stored order. As the fixture numbers its entries
        // from 1, the Код values elsewhere in these tests are the numbers written beside kRows.
        QCOMPARE(ViewCodes(table), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QVERIFY(table.Filter().isEmpty());
        QVERIFY(!table.Filtered());
        QVERIFY(table.Sort().isEmpty());
    }

    void shouldReadColumnTextWhole_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two-letter code past declared size 1") << 8 << "ПРИМЕЧАНИЕ"
                                                              << "дп";
        QTest::newRow("name in small letters") << 8 << "примечание"
                                               << "дп";
        QTest::newRow("mixed case") << 8 << "ПрИмЕчАнИе"
                                    << "дп";
        QTest::newRow("sixty letters past declared size 50") << 10 << "ФАМИЛИЯ" << QString(60, u'Ж');
        QTest::newRow("trailing blank kept") << 10 << "ПРИМЕЧАНИЕ"
                                             << "г ";
        QTest::newRow("null reads empty") << 11 << "УЛИЦА"
                                          << "";
        QTest::newRow("apostrophe") << 7 << "ФАМИЛИЯ"
                                    << "О'Коннор Д.";
        QTest::newRow("integer key") << 12 << "код"
                                     << "12";
    }
    void shouldReadColumnTextWhole()
    {
        QFETCH(int, code);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        TADOTable &table = Opened();
        // Opening makes entry 1 current, so code - 1 steps lead to the entry wanted: seven steps
        // for entry 8. The check below makes sure of that before the column is read.
        for (int i = 1; i < code; ++i)
            table.Next();
        QCOMPARE(CurrentCode(table), QString::number(code));
        QCOMPARE(table.FieldByName(column)->AsString(), expected);
    }

    void shouldFailForUnknownField()
    {
        TADOTable &table = Opened();
        QCOMPARE(FailureText([&] { table.FieldByName(QStringLiteral("ОТЧЕСТВО")); }),
                 QStringLiteral("ADOTable1: Field 'ОТЧЕСТВО' not found"));
    }

    void shouldReadActiveRecordWithoutMovingCurrent()
    {
        TADOTable &table = Opened();
        table.Next();
        // Positions count from 0, so 7 is entry 8, whose ПРИМЕЧАНИЕ is "дп". The call returns the
        // position active before, here 1, and the test needs it to go back at the end.
        const int before = table.SetActiveRecord(7);
        QCOMPARE(table.FieldByName(QStringLiteral("ПРИМЕЧАНИЕ"))->AsString(), QStringLiteral("дп"));
        // RecNo still tells the current entry, 1 after one step, while the fields read from the
        // active one. The two positions must stay separate.
        QCOMPARE(table.RecNo(), 1);
        // Position -1 means no record: the fields read as empty and do not fail.
        table.SetActiveRecord(-1);
        QCOMPARE(table.FieldByName(QStringLiteral("ПРИМЕЧАНИЕ"))->AsString(), QString());
        table.SetActiveRecord(before);
        QCOMPARE(CurrentCode(table), QStringLiteral("2"));
    }

    void shouldRejectOpening_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("schema");  // empty: the standard fixture
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("expected");  // a part of the failure text
        // The path is not known to the data rows, so each connection keeps the placeholder %1 and
        // the test puts the path in.
        const QString ok = ConnectionStringFor(QStringLiteral("%1"));
        QTest::newRow("old provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Mode=Read"
                                      << ""
                                      << "общий"
                                      << "provider 'Microsoft.Jet.OLEDB.4.0' cannot be found";
        QTest::newRow("no provider") << "Data Source=%1"
                                     << ""
                                     << "общий"
                                     << "no Provider is named";
        QTest::newRow("part without equals") << "Provider=SQLite;%1"
                                             << ""
                                             << "общий"
                                             << "is not of the form key=value";
        QTest::newRow("unknown key") << "Provider=SQLite;Data Source=%1;Colour=Red"
                                     << ""
                                     << "общий"
                                     << "unknown key 'Colour'";
        QTest::newRow("unknown mode") << "Provider=SQLite;Data Source=%1;Mode=Sideways"
                                      << ""
                                      << "общий"
                                      << "unknown Mode 'Sideways'";
        QTest::newRow("missing file") << "Provider=SQLite;Data Source=%1.missing;Mode=Read"
                                      << ""
                                      << "общий"
                                      << "No such file or directory";
        // The other rows ask for "общий" in small letters although the table is "Общий", so names
        // are matched without regard to case and only a different word is refused.
        QTest::newRow("no such table") << ok << ""
                                       << "частный"
                                       << "there is no table 'частный'";
        QTest::newRow("column missing")
            << ok << R"(CREATE TABLE "Общий" ("Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "ТЕЛЕФОН" TEXT, "ДОЛЖНОСТЬ" TEXT))"
            << "общий"
            << "ADOTable1: Field 'ПРИМЕЧАНИЕ' not found";
        QTest::newRow("text key") << ok
                                  << R"(CREATE TABLE "Общий" ("Код" TEXT, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "ТЕЛЕФОН" TEXT, "ПРИМЕЧАНИЕ" TEXT, "ДОЛЖНОСТЬ" TEXT))"
                                  << "общий"
                                  << "ADOTable1: Type mismatch for field 'Код', expecting: AutoInc actual: WideString";
        // The column is declared in small letters and the message repeats that spelling, so the
        // text names the column as the file has it. REAL is what turns the actual type into Float.
        QTest::newRow("numeric phone")
            << ok << R"(CREATE TABLE "Общий" ("Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "телефон" REAL, "ПРИМЕЧАНИЕ" TEXT, "ДОЛЖНОСТЬ" TEXT))"
            << "общий"
            << "ADOTable1: Type mismatch for field 'телефон', expecting: WideString actual: Float";
    }
    void shouldRejectOpening()
    {
        QFETCH(QString, connection);
        QFETCH(QString, schema);
        QFETCH(QString, tableName);
        QFETCH(QString, expected);
        QString path = path_;
        if (!schema.isEmpty()) {
            // The odd schemas are written without any entry, so the refusal must come from the
            // columns' names and types and not from a value met while reading.
            path = dir_.filePath(QStringLiteral("odd.db"));
            Write(path, {}, schema.toUtf8().constData());
        }
        auto table = MakeTable(path);
        table->ConnectionString = connection.arg(path);
        table->TableName = tableName;
        const QString text = FailureText([&] { table->Open(); });
        QVERIFY2(text.contains(expected), qPrintable(text));
        // A refused opening must leave the table fully closed: not active, and with the same
        // failure as a table never opened when its entries are counted.
        QVERIFY(!table->Active());
        QCOMPARE(FailureText([&] { table->RecordCount(); }), kClosed);
    }

    // The file is handed to the engine by an URI: its name must come through as it is.
    void shouldOpenFileOfAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        // In an URI a question mark starts the parameters. Taken literally, this name would be cut
        // to "what" and the rest read as an option.
        QTest::newRow("question mark") << "what?immutable=0.db" << false;
        QTest::newRow("number sign") << "#1.db" << false;
        // In an URI %25 stands for a percent sign, so a name passed on without escaping would come
        // out as "100%%.db".
        QTest::newRow("percent signs") << "100%25%.db" << false;
        QTest::newRow("blanks and Cyrillic") << "Справочник г. Мирославск.db" << false;
        QTest::newRow("backquote") << "`tmp.dll" << false;
        QTest::newRow("double slash") << "sub//x.db" << false;
        // SQLite gives this name a meaning of its own, a database in memory, which would be empty.
        // Only the bare name can be mistaken so, therefore the case is relative.
        QTest::newRow("relative, like a special name") << ":memory:" << true;
        QTest::newRow("relative, like an URI") << "file:x.db" << true;
        QTest::newRow("relative, in a folder") << "sub/x.db" << true;
    }
    void shouldOpenFileOfAnyName()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString path = dir.path() + u'/' + name;  // QDir would take ":memory:" for a resource's name
        Write(path, kRows);
        // The working directory belongs to the whole process. It is set back right after the
        // attempt to open, before the outcome is checked, because a failing check leaves the
        // function and later tests would run in a directory already removed.
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        auto table = MakeTable(relative ? name : path);
        const QString text = FailureText([&] { table->Open(); });
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(text, QStringLiteral("(no failure)"));
        QCOMPARE(table->RecordCount(), 12);
        QCOMPARE(table->FieldByName(QStringLiteral("ФАМИЛИЯ"))->AsString(), QStringLiteral("Иванов И.И."));
    }

    void shouldRejectFileThatIsNotADatabase()
    {
        const QString path = dir_.filePath(QStringLiteral("garbage.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file must not be empty: SQLite takes a file of length 0 for a new database without
        // tables and would not call it "not a database".
        file.write(QByteArray(8192, 'x'));
        file.close();
        auto table = MakeTable(path);
        QVERIFY(FailureText([&] { table->Open(); }).contains(QStringLiteral("not a database")));
        QVERIFY(!table->Active());
    }

    // Wherever the damage lies, the failure names the file; some rows may
    // have been read already when it is met.
    void shouldNameFileWhereverDamageLies_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("reason");
        // Both reasons are SQLite's own texts. Only the header case loses the signature; the other
        // four still look like a database and fail as a malformed one.
        const QString malformed = QStringLiteral("database disk image is malformed");
        QTest::newRow("header") << Damage::Header << "file is not a database";
        QTest::newRow("page of the schema") << Damage::SchemaPage << malformed;
        QTest::newRow("root page of the table") << Damage::TableRoot << malformed;
        QTest::newRow("page met while reading rows") << Damage::LastLeaf << malformed;
        QTest::newRow("file cut short") << Damage::CutShort << malformed;
    }
    void shouldNameFileWhereverDamageLies()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(QStringLiteral("damaged.db"));
        std::vector<Row> rows;
        // Enough entries to spread the table over many leaf pages, as Damaged asks for more than
        // eight pages and for a last leaf apart from the root.
        for (int i = 0; i < 3000; ++i)
            rows.push_back(
                {QStringLiteral("Абонент %1").arg(i), "ул.Ленина", "1", "2", QString::number(200000 + i), "г", ""});
        Write(path, rows);
        Damaged(path, damage);
        // A check that fails inside Damaged leaves only that function. Without this test the
        // opening would be tried on a file that may not be damaged at all.
        if (QTest::currentTestFailed())
            return;

        auto table = MakeTable(path);
        QCOMPARE(FailureText([&] { table->Open(); }),
                 QStringLiteral("Cannot open database \"%1\": %2").arg(path, reason));
        QVERIFY(!table->Active());
    }

    void shouldFailOnClosedTable_data()
    {
        // The number is an index into the array of calls in the test below, so both lists must
        // keep the same order.
        QTest::addColumn<int>("operation");
        QTest::newRow("record count") << 0;
        QTest::newRow("sort") << 1;
        QTest::newRow("next") << 2;
        QTest::newRow("prior") << 3;
    }
    void shouldFailOnClosedTable()
    {
        QFETCH(int, operation);
        auto table = MakeTable(path_);
        const std::function<void()> operations[] = {[&] { table->RecordCount(); },
                                                    [&] { table->SetSort(QStringLiteral("ДОМ ASC")); },
                                                    [&] { table->Next(); }, [&] { table->Prior(); }};
        QCOMPARE(FailureText(operations[operation]), kClosed);
    }

    void shouldRecordFilterOnClosedTableAndApplyItAtOpening()
    {
        auto table = MakeTable(path_);
        // A closed table has no columns to check the text against, so the filter and the switch
        // are only noted. Opening applies them, and the first view is already the filtered one.
        table->SetFilter(QStringLiteral("УЛИЦА like 'ул.Садовая%'"));
        table->SetFiltered(true);
        QCOMPARE(table->Filter(), QStringLiteral("УЛИЦА like 'ул.Садовая%'"));
        QVERIFY(table->Filtered());
        table->Open();
        QCOMPARE(ViewCodes(*table), (QList<int>{4, 9}));
    }

    void shouldRecordFilterWhileSwitchOffAndApplyOnSwitchingOn()
    {
        TADOTable &table = Opened();
        table.Next();
        table.Next();
        // With the switch off the text is only stored: the count stays 12 and entry 3 stays
        // current. Switching on narrows the view to 5 and 6 and makes the first of them current.
        table.SetFilter(QStringLiteral("ФАМИЛИЯ like 'Школа%'"));
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("3"));
        table.SetFiltered(true);
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.Next();
        // Applying the filter again would make entry 5 current once more; that entry 6 stays
        // current shows that nothing was done.
        table.SetFiltered(true);  // already on: not applied again
        QCOMPARE(CurrentCode(table), QStringLiteral("6"));
        table.SetFiltered(false);
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("1"));
    }

    void shouldCountAllWithEmptyFilterSwitchedOn()
    {
        TADOTable &table = Opened();
        // An empty filter is allowed with the switch on and passes every entry, so a filter can be
        // cleared without touching the switch.
        table.SetFiltered(true);
        QCOMPARE(table.RecordCount(), 12);
        table.SetFilter(QStringLiteral("ДОМ like '9%'"));
        QCOMPARE(table.RecordCount(), 2);
        table.SetFilter(QString());
        QCOMPARE(table.RecordCount(), 12);
    }

    void shouldApplyFilterSetWhileSwitchOn()
    {
        TADOTable &table = Opened();
        table.SetFiltered(true);
        int resets = 0;
        // Connected after the switch went on, so that only the two SetFilter calls are counted.
        // The first changes the view and the second must not signal.
        connect(&table, &TADOTable::ViewChanged, this, [&] { ++resets; });
        table.SetFilter(QStringLiteral("ТЕЛЕФОН like '214%'"));
        QCOMPARE(ViewCodes(table), (QList<int>{4, 9}));
        table.SetFilter(QStringLiteral("ТЕЛЕФОН like '214%'"));  // the same text: nothing happens
        QCOMPARE(resets, 1);
    }

    void shouldMatch_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("prefix") << "ФАМИЛИЯ like 'Иванов%'" << QList<int>{1, 2, 11};
        QTest::newRow("small letters find capitals") << "ФАМИЛИЯ like 'иванов%'" << QList<int>{1, 2, 11};
        QTest::newRow("star wildcard") << "ФАМИЛИЯ like 'ИВАНОВ*'" << QList<int>{1, 2, 11};
        // Folding case does not make Ё and Е equal, so Ёлкин, entry 3, is not found here. The sort
        // does put the two letters side by side, as its own test shows.
        QTest::newRow("yo is not ye") << "ФАМИЛИЯ like 'Е%'" << QList<int>{4, 9};
        QTest::newRow("yo finds yo") << "ФАМИЛИЯ like 'ё%'" << QList<int>{3};
        QTest::newRow("doubled apostrophe") << "ФАМИЛИЯ like 'О''К%'" << QList<int>{7};
        QTest::newRow("quote inside value") << "ФАМИЛИЯ like 'Колхоз \"Р%'" << QList<int>{8};
        QTest::newRow("blank kept in value") << "ФАМИЛИЯ like 'Школа №%'" << QList<int>{5, 6};
        QTest::newRow("no blank in value") << "ФАМИЛИЯ like 'Школа№%'" << QList<int>{};
        // No blank is needed between the closing apostrophe and "and". The random test joins its
        // clauses in the same way.
        QTest::newRow("two clauses, and behind apostrophe")
            << "ФАМИЛИЯ like 'Школа%'and ДОЛЖНОСТЬ like 'В%'" << QList<int>{6};
        QTest::newRow("three clauses") << "ФАМИЛИЯ like 'и%'and УЛИЦА like 'ул%'and ДОМ like '12%'" << QList<int>{1, 2};
        QTest::newRow("keywords in any case") << "фамилия LIKE 'Е%' AnD дом Like '9%'" << QList<int>{4, 9};
        // Without a wildcard the whole value must agree, so the house "12А" of entry 2 is not
        // found.
        QTest::newRow("exact without wildcard") << "ДОМ like '12'" << QList<int>{1};
        QTest::newRow("exact empty matches empty and null") << "УЛИЦА like ''" << QList<int>{11};
        QTest::newRow("both ends: contains") << "УЛИЦА like '%садов%'" << QList<int>{4, 9};
        QTest::newRow("percent alone: every entry")
            << "КВАРТИРА like '%'" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("two percents: every entry")
            << "КВАРТИРА like '%%'" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Entry 8 has "дп" and is found only by the prefix in the next row. Entry 7 has "Г" and no
        // part in either.
        QTest::newRow("category d is not dp") << "ПРИМЕЧАНИЕ like 'д'" << QList<int>{4, 12};
        QTest::newRow("category prefix d") << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 8, 12};
        // Sixty letters fill the surname of entry 10 exactly and still match. One letter more, in
        // the next row, must find nothing and must not fail.
        QTest::newRow("full width value") << QString("ФАМИЛИЯ like '%1%'").arg(QString(60, u'ж')) << QList<int>{10};
        QTest::newRow("longer than any value") << QString("ФАМИЛИЯ like '%1%'").arg(QString(61, u'Ж')) << QList<int>{};
        // The key is an integer but is compared as text, so "1%" finds 10, 11 and 12 as well as 1.
        QTest::newRow("integer key prefix") << "Код like '1%'" << QList<int>{1, 10, 11, 12};
        QTest::newRow("no entry passes") << "ТЕЛЕФОН like '9%'" << QList<int>{};
        QTest::newRow("blank text is no filter") << "   " << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    void shouldMatch()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, codes);
        TADOTable &table = Opened();
        // The text is set first and the switch after it, so the filter is applied once, by
        // SetFiltered.
        table.SetFilter(filter);
        table.SetFiltered(true);
        QCOMPARE(ViewCodes(table), codes);
        QCOMPARE(table.RecordCount(), codes.size());
        // A filter makes the first entry it passes current, position 0. An empty view has no
        // current entry, which is told by -1.
        QCOMPARE(table.RecNo(), codes.isEmpty() ? -1 : 0);
    }

    void shouldRejectFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("reason");
        // A wildcard in front is accepted only together with one at the end, as in '%садов%' among
        // the filters that match.
        QTest::newRow("wildcard only in front") << "ФАМИЛИЯ like '%ов'"
                                                << "a wildcard may stand only at the end";
        QTest::newRow("wildcard inside") << "ФАМИЛИЯ like 'Ив%ов%'"
                                         << "a wildcard may stand only at the end";
        QTest::newRow("star inside") << "ФАМИЛИЯ like 'Ив*ов'"
                                     << "a wildcard may stand only at the end";
        QTest::newRow("doubled wildcard at end") << "ФАМИЛИЯ like 'Ив%%'"
                                                 << "a wildcard may stand only at the end";
        QTest::newRow("unknown column") << "ОТЧЕСТВО like 'И%'"
                                        << "there is no column 'ОТЧЕСТВО'";
        QTest::newRow("equals") << "ФАМИЛИЯ = 'И'"
                                << "only 'like'";
        QTest::newRow("or") << "ФАМИЛИЯ like 'И%' or ДОМ like '1%'"
                            << "only be joined by 'and'";
        QTest::newRow("unclosed value") << "ФАМИЛИЯ like 'И%"
                                        << "no closing apostrophe";
        // A single apostrophe ends the value after "О", so Коннор stands where only "and" may
        // follow. Doubled, it would be part of the value.
        QTest::newRow("single apostrophe inside") << "ФАМИЛИЯ like 'О'Коннор%'"
                                                  << "only be joined by 'and'";
        QTest::newRow("unquoted value") << "ФАМИЛИЯ like И%"
                                        << "a value in apostrophes is expected";
        QTest::newRow("dangling and") << "ФАМИЛИЯ like 'И%'and"
                                      << "a column name is missing";
        // The first word is taken for a column name, whatever it is. ФАМИЛИЯ then stands where
        // "like" is expected, which explains the reason given.
        QTest::newRow("leading and") << "and ФАМИЛИЯ like 'И%'"
                                     << "only 'like'";
        QTest::newRow("junk after") << "ФАМИЛИЯ like 'И%')"
                                    << "unexpected ')'";
    }
    void shouldRejectFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, reason);
        TADOTable &table = Opened();
        // Moves off the first entry. A view built again would make entry 1 current, so finding
        // entry 2 afterwards proves that the view was left alone.
        table.Next();
        // Switching on fails: the switch stays off and the view as it was.
        table.SetFilter(filter);
        // The text was stored unchecked while the switch was off, so the failure appears only
        // here.
        QString text = FailureText([&] { table.SetFiltered(true); });
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(!table.Filtered());
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("2"));
        // Set while on: not recorded, the view kept.
        table.SetFilter(QStringLiteral("ДОМ like '9%'"));
        table.SetFiltered(true);
        // With the switch on, the text is checked before it is stored, so the last good filter and
        // its view both survive the failure.
        text = FailureText([&] { table.SetFilter(filter); });
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(table.Filter(), QStringLiteral("ДОМ like '9%'"));
        QCOMPARE(ViewCodes(table), (QList<int>{4, 9}));
    }

    void shouldSortByRussianCollation_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("codes");
        // The collation puts Ё with Е, so Елизаров, Ёлкин and Емельянов are ordered by their next
        // letters: 4, 3, 9. Entries 1 and 11 have the same name and keep their stored order, as do
        // 5 and 6.
        QTest::newRow("yo beside ye, equal names in stored order")
            << "ФАМИЛИЯ ASC"
            << "" << QList<int>{4, 3, 9, 10, 1, 11, 2, 8, 7, 12, 5, 6};
        // Compared as text the houses run 1, 10, 10, 101, 12, 12А, 9, 9, which gives the entries
        // 10, 5, 6, 12, 1, 2, 4, 9.
        QTest::newRow("houses as text: 10 before 9") << "ДОМ ASC"
                                                     << "УЛИЦА like 'ул.%'" << QList<int>{10, 5, 6, 12, 1, 2, 4, 9};
        QTest::newRow("under a filter") << "ТЕЛЕФОН ASC"
                                        << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 12, 8};
        QTest::newRow("small letters in name and keyword") << "телефон asc"
                                                           << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 12, 8};
        // The key sorts as a number. As text 10 and 12 would come before 2.
        QTest::newRow("integer key") << "Код ASC"
                                     << "ДОМ like '1%'" << QList<int>{1, 2, 5, 6, 8, 10, 12};
    }
    void shouldSortByRussianCollation()
    {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QList<int>, codes);
        TADOTable &table = Opened();
        table.SetFilter(filter);
        table.SetFiltered(true);
        table.SetSort(sort);
        QCOMPARE(ViewCodes(table), codes);
        QCOMPARE(table.Sort(), sort);
    }

    void shouldKeepSortThroughLaterFilters()
    {
        TADOTable &table = Opened();
        table.SetSort(QStringLiteral("ДОМ ASC"));
        table.SetFilter(QStringLiteral("ТЕЛЕФОН like '21%'"));
        table.SetFiltered(true);
        // The filter came after the sort, yet the view is in house order: 1, 101, 12, 12А, 2, 7,
        // 9, 9. The sort belongs to the table and holds for each later view until it is changed or
        // the table is closed.
        QCOMPARE(ViewCodes(table), (QList<int>{10, 12, 1, 2, 11, 7, 4, 9}));
        QCOMPARE(CurrentCode(table), QStringLiteral("10"));
        table.SetFiltered(false);
        QCOMPARE(ViewCodes(table), (QList<int>{8, 10, 5, 6, 12, 1, 2, 11, 3, 7, 4, 9}));
        // An empty sort is accepted and brings back stored order.
        table.SetSort(QString());
        QCOMPARE(ViewCodes(table), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }

    void shouldKeepCurrentEntryThroughSort()
    {
        TADOTable &table = Opened();
        table.SetFilter(QStringLiteral("УЛИЦА like 'ул.Л%'"));
        table.SetFiltered(true);
        table.Next();
        table.Next();  // entry 5 in 1, 2, 5, 6, 10
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        // Unlike a filter, a sort keeps the same entry current and lets its position change: entry
        // 5 goes from position 2 to position 3 here.
        table.SetSort(QStringLiteral("ФАМИЛИЯ ASC"));
        QCOMPARE(ViewCodes(table), (QList<int>{10, 1, 2, 5, 6}));
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.SetSort(QStringLiteral("ТЕЛЕФОН ASC"));
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.SetSort(QString());
        // Back in stored order the view is 1, 2, 5, 6, 10, so entry 5 is at position 2 again,
        // counted from 0.
        QCOMPARE(table.RecNo(), 2);
    }

    void shouldRejectSortAndKeepOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::newRow("unknown column") << "ОТЧЕСТВО ASC";
        QTest::newRow("descending") << "ДОМ DESC";
        QTest::newRow("two columns") << "ДОМ ASC, УЛИЦА ASC";
    }
    void shouldRejectSortAndKeepOrder()
    {
        QFETCH(QString, sort);
        TADOTable &table = Opened();
        // Starts from a sort that differs from stored order. Otherwise a refused sort that dropped
        // the old one could not be told from one that kept it.
        table.SetSort(QStringLiteral("ТЕЛЕФОН ASC"));
        const QList<int> before = ViewCodes(table);
        QVERIFY(FailureText([&] { table.SetSort(sort); }).startsWith(QStringLiteral("Sort not accepted")));
        QCOMPARE(table.Sort(), QStringLiteral("ТЕЛЕФОН ASC"));
        QCOMPARE(ViewCodes(table), before);
    }

    void shouldStopStepsAtBothEnds()
    {
        TADOTable &table = Opened();
        table.Prior();
        QCOMPARE(table.RecNo(), 0);
        // Eleven steps reach the last entry and the other nine must do nothing. The single Prior
        // that follows has to give entry 11, so the surplus steps may not be remembered.
        for (int i = 0; i < 20; ++i)
            table.Next();
        QCOMPARE(CurrentCode(table), QStringLiteral("12"));
        table.Prior();
        QCOMPARE(CurrentCode(table), QStringLiteral("11"));
    }

    void shouldNotStepInEmptyView()
    {
        TADOTable &table = Opened();
        table.SetFilter(QStringLiteral("ДОМ like 'Ы%'"));
        table.SetFiltered(true);
        int moves = 0;
        // Connected once the view is already empty, so that only the two steps are counted. They
        // must neither fail nor signal a move.
        connect(&table, &TADOTable::CurrentChanged, this, [&] { ++moves; });
        table.Next();
        table.Prior();
        QCOMPARE(table.RecordCount(), 0);
        QCOMPARE(table.RecNo(), -1);
        QCOMPARE(moves, 0);
        QCOMPARE(CurrentCode(table), QString());
    }

    void shouldDropSortAndViewOnClose()
    {
        TADOTable &table = Opened();
        table.SetSort(QStringLiteral("ДОМ ASC"));
        table.Close();
        // Closing a closed table must do nothing. Afterwards steps fail as on a table never
        // opened, and the sort does not last to another opening.
        table.Close();
        QVERIFY(!table.Active());
        QVERIFY(table.Sort().isEmpty());
        QCOMPARE(table.ViewCount(), 0);
        QCOMPARE(FailureText([&] { table.Next(); }), kClosed);
    }

    // While the table is open nobody may take the file for writing; after closing they may.
    void shouldHoldSharedLockWhileOpen()
    {
        TADOTable &table = Opened();
        // A lock of flock belongs to the opening of the file and not to the process. This second
        // descriptor therefore meets the table's lock just as another program would.
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // LOCK_NB makes the call fail at once with EWOULDBLOCK; without it the test would wait for
        // a lock that this same thread holds. A shared lock is granted beside the table's, so
        // other readers are not kept out.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);
        ::flock(fd, LOCK_UN);
        table.Close();
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }

    // Random data and random filters: the view must be exactly what a plain
    // check of every entry against every clause gives.
    void shouldAgreeWithPlainEvaluation()
    {
        QRandomGenerator random(20261219);
        // Holds the characters the filter syntax treats specially, blank, apostrophe and both
        // wildcards, along with letters in both cases and Ё beside Е.
        const QString alphabet = QStringLiteral("абвАБВёЁеЕabAB '%*1");
        const auto word = [&](int maxLength) {
            QString s;
            for (int n = int(random.bounded(maxLength + 1)); n > 0; --n)
                s += alphabet.at(int(random.bounded(alphabet.size())));
            return s;
        };
        std::vector<Row> rows;
        // Short words from a small alphabet repeat often, so that random filters do find entries.
        for (int i = 0; i < 800; ++i)
            rows.push_back({word(4), word(3), word(2), word(2), word(3), word(2), word(3)});
        const QString path = dir_.filePath(QStringLiteral("random.db"));
        Write(path, rows);
        auto table = MakeTable(path);
        table->Open();
        // Switched on once with no filter yet, so each SetFilter in the loop applies its text at
        // once.
        table->SetFiltered(true);
        const QStringList columns = {"ФАМИЛИЯ", "УЛИЦА", "ДОМ", "КВАРТИРА", "ТЕЛЕФОН", "ПРИМЕЧАНИЕ", "ДОЛЖНОСТЬ"};
        for (int round = 0; round < 400; ++round) {
            QStringList clauses;
            std::vector<std::pair<int, QString>> tests;  // column, value as written
            for (int n = 1 + int(random.bounded(3)); n > 0; --n) {
                const int column = int(random.bounded(columns.size()));
                // Wildcards are taken out of the random word, as one inside a value would be
                // refused. A percent sign is then put at the end, and in one clause out of four in
                // front as well, which asks for "contains".
                const QString value = word(2).remove(u'%').remove(u'*') + QStringLiteral("%");
                const QString front = random.bounded(4) == 0 ? QStringLiteral("%") : QString();
                tests.push_back({column, front + value});
                // The filter text needs each apostrophe doubled, while `tests` keeps the value as
                // it is meant: a value б'% is written 'б''%'.
                clauses << columns[column] + " like '" + QString(front + value).replace(u'\'', "''") + "'";
            }
            const QString filter = clauses.join(QStringLiteral("and "));
            table->SetFilter(filter);
            QList<int> expected;
            for (int r = 0; r < int(rows.size()); ++r) {
                bool passes = true;
                for (const auto &[column, value] : tests) {
                    // A null cell reads as the empty text, which starts with the empty text.
                    const QString cell = rows[r][column].isNull() ? QStringLiteral("") : rows[r][column].toCaseFolded();
                    // The closing percent sign goes first; one still in front then means
                    // "contains". So %аб% becomes %аб and looks for аб anywhere, and %% leaves the
                    // empty text, which passes every entry.
                    QString core = value.toCaseFolded();
                    core.chop(1);
                    if (core.startsWith(u'%'))
                        passes = passes && cell.contains(core.mid(1));
                    else
                        passes = passes && cell.startsWith(core);
                }
                // Entries are numbered from 1 in the order they were written, so row r has the Код
                // r + 1.
                if (passes)
                    expected << r + 1;
            }
            QVERIFY2(ViewCodes(*table) == expected, qPrintable(filter));
        }
    }

    // A table big enough to be read in ranges at once, in each form SQLite
    // may hold it: every entry in the order and with the texts of SQLite's
    // own plain query, and the filters and a sort over it as in turn.
    void shouldReadBigTableAsSqliteGivesIt_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("into");
        QTest::addColumn<int>("spread");  // Код of entry i: i + 1, or spread apart around 0
        const QString table = TableSchema();
        QTest::newRow("rowid table") << table << "Общий" << 0;
        QTest::newRow("rowids far apart, negative and at both ends") << table << "Общий" << 1;
        // Here Код is an ordinary primary key and no rowid exists, so a reader cannot divide the
        // table by rowid.
        QTest::newRow("table without rowid")
            << TableSchema(QStringLiteral("Общий"), QStringLiteral(" WITHOUT ROWID")) << "Общий" << 1;
        // Entries cannot be inserted into a plain view, so they go into "base" and the table is
        // opened on the view of that name. Its order follows ДОМ, with Код falling among equal
        // houses.
        QTest::newRow("view in another order") << TableSchema(
            QStringLiteral("base"),
            QStringLiteral("; CREATE VIEW \"Общий\" AS SELECT * FROM base ORDER BY \"ДОМ\", \"Код\" DESC"))
                                               << "base" << 0;
        // A column that the table does not read makes SQLite answer from the index.
        QTest::newRow("index holding every column read")
            << QStringLiteral(
                   "CREATE TABLE \"Общий\" (%1, \"ЗАМЕТКА\" TEXT); CREATE INDEX whole ON \"Общий\" "
                   "(\"ДОЛЖНОСТЬ\", \"ФАМИЛИЯ\", \"УЛИЦА\", \"ДОМ\", \"КВАРТИРА\", \"ТЕЛЕФОН\", \"ПРИМЕЧАНИЕ\")")
                   .arg(kColumnsDeclared)
            << "Общий" << 0;
    }
    void shouldReadBigTableAsSqliteGivesIt()
    {
        QFETCH(QString, schema);
        QFETCH(QString, into);
        QFETCH(int, spread);
        constexpr int kEntries = 12000;
        // With a spread the first two entries take the smallest and largest 64-bit keys. The
        // others lie evenly on both sides of 0, which entry 6000 takes, so equal key ranges hold
        // very unequal numbers of entries.
        const auto rows = BigRows(kEntries, [&](int i) -> qint64 {
            if (!spread)
                return i + 1;
            if (i == 0)
                return std::numeric_limits<qint64>::min();
            if (i == 1)
                return std::numeric_limits<qint64>::max();
            return (qint64(i) - kEntries / 2) * 1'000'000'007;
        });
        const QString path = dir_.filePath(QStringLiteral("big.db"));
        WriteBig(path, schema, rows, into);
        // Taken from the file and not from `rows`, because SQLite's order is often not the order
        // of writing: the entry written second has the largest key and comes last in key order.
        const std::vector<QStringList> expected = RowsAsSqliteGivesThem(path);
        QCOMPARE(int(expected.size()), kEntries);

        auto table = MakeTable(path);
        table->Open();
        QCOMPARE(table->RecordCount(), kEntries);
        // Some 96000 cells are compared by hand, so that the one that differs can be reported with
        // its entry and column beside SQLite's value.
        for (int i = 0; i < kEntries; ++i)
            for (int c = 0; c < kColumns.size(); ++c)
                if (table->ViewText(i, c) != expected[i][c])
                    QFAIL(qPrintable(QStringLiteral("entry %1, %2: \"%3\", SQLite \"%4\"")
                                         .arg(i)
                                         .arg(kColumns[c], table->ViewText(i, c), expected[i][c])));

        table->SetFiltered(true);
        // Each pair is a column number in kColumns and a prefix. The prefixes mix both cases, Ё
        // beside Е, Cyrillic letters outside the Russian alphabet, digits and Latin letters.
        for (const auto &[column, prefix] : std::vector<std::pair<int, QString>>{
                 {1, "е"}, {1, "Ё"}, {1, "ЖЖ"}, {1, "ЋЅ"}, {2, "ѐ"}, {4, "12"}, {7, "№"}, {1, "ss"}, {6, "Z"}}) {
            table->SetFilter(kColumns[column] + " like '" + prefix + "%'");
            QList<int> expectedCodes;
            // Cell and prefix are both folded by Qt, so the expected list depends on nothing in
            // the table's own search. It keeps the view's order, since a filter alone does not
            // reorder entries.
            for (const QStringList &row : expected)
                if (row[column].toCaseFolded().startsWith(prefix.toCaseFolded()))
                    expectedCodes << row[0].toInt();
            QVERIFY2(ViewCodes(*table) == expectedCodes, qPrintable(table->Filter()));
        }
    }

    // The first sort by a column is made on several threads for a big table:
    // the order is the collation's, equal values in stored order, for texts
    // of digits alone (telephone numbers) as for any others.
    void shouldSortBigTableByTheCollation_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("surnames") << 1;
        QTest::newRow("telephone numbers, digits alone") << 5;
        QTest::newRow("positions, few distinct") << 7;
    }
    void shouldSortBigTableByTheCollation()
    {
        QFETCH(int, column);
        constexpr int kEntries = 9000;
        const QString path = dir_.filePath(QStringLiteral("sorted.db"));
        WriteBig(path, TableSchema(), BigRows(kEntries, [](int i) { return i + 1; }));
        const std::vector<QStringList> rows = RowsAsSqliteGivesThem(path);
        // Sorts the row numbers and not the rows. As the sort is stable, entries the collator
        // calls equal stay in stored order, which is the rule the table has to keep.
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return collator.compare(rows[a][column], rows[b][column]) < 0; });
        QList<int> expected;
        for (const int i : order)
            expected << rows[i][0].toInt();

        auto table = MakeTable(path);
        table->Open();
        table->SetSort(kColumns[column] + " ASC");
        QCOMPARE(ViewCodes(*table), expected);
    }

    // Every character that the snapshot folds without Qt, and a few that Qt
    // folds in its own way: "like" finds what folding with Qt finds.
    void shouldFoldAsQtFolds()
    {
        QString characters;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            if (c != u'\'' && c != u'%' && c != u'*')
                characters += QChar(c);
        // From Ѐ to џ: the Russian letters in both cases and the other Cyrillic letters on either
        // side of them.
        for (char16_t c = 0x0400; c <= 0x045F; ++c)
            characters += QChar(c);
        characters += QStringLiteral("ßİıſµΣςǄǅǆ№ҐґӁ");
        std::vector<Row> rows;
        // The x behind the character makes the search one by prefix, since no cell is the
        // character alone.
        for (const QChar c : characters)
            rows.push_back({QString(c) + u'x', "", "", "", "", "", ""});
        const QString path = dir_.filePath(QStringLiteral("letters.db"));
        Write(path, rows);
        auto table = MakeTable(path);
        table->Open();
        table->SetFiltered(true);
        for (const QChar c : characters) {
            table->SetFilter(QStringLiteral("ФАМИЛИЯ like '%1%'").arg(c));
            QList<int> expected;
            // More than one entry can be right for one character: Σ and ς both fold to σ, so each
            // of them also finds the other.
            for (int r = 0; r < int(rows.size()); ++r)
                if (rows[r][0].toCaseFolded().startsWith(QString(c).toCaseFolded()))
                    expected << r + 1;
            QVERIFY2(ViewCodes(*table) == expected,
                     qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0'))));
        }
    }

    // A page that cannot be read, wherever it lies and whichever reader meets
    // it: the opening fails with SQLite's text and the table stays closed.
    void shouldFailOpeningWhenAPageCannotBeRead()
    {
        const QString path = dir_.filePath(QStringLiteral("damaged.db"));
        WriteBig(path, TableSchema(), BigRows(12000, [](int i) { return i + 1; }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        // With this many pages the middle one lies well away from the schema at the start of the
        // file, so the damage is met while entries are read.
        QVERIFY(pages > 20);
        // The division comes first and drops the remainder, so the offset is the start of a whole
        // page: with 301 pages it is 150 * 4096.
        QVERIFY(file.seek(pages / 2 * 4096));
        QCOMPARE(file.write(QByteArray(4096, '\xFF')), 4096);
        // Closing writes out what QFile still buffers, so the table is sure to meet the spoiled
        // page.
        file.close();

        auto table = MakeTable(path);
        const QString text = FailureText([&] { table->Open(); });
        QVERIFY2(text.contains(QStringLiteral("database disk image is malformed")), qPrintable(text));
        QVERIFY(!table->Active());
        QCOMPARE(FailureText([&] { table->RecordCount(); }), kClosed);
    }

    // Rows made ready ahead are taken only by a read-only table opened as they
    // were read, from a file holding exactly the bytes they were read from;
    // any other opening reads its file, as SQLite gives it.
    void shouldTakeRowsReadAheadOnlyFromFileHoldingTheirBytes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("taken");
        QTest::newRow("file holds the bytes") << "" << true;
        QTest::newRow("a letter of the file changed") << "letter" << false;
        QTest::newRow("file one entry longer") << "longer" << false;
        QTest::newRow("rows of another database") << "other database" << false;
        QTest::newRow("table asked for by another name") << "table name" << false;
        QTest::newRow("a field fewer") << "fields" << false;
        QTest::newRow("opened for writing") << "writing" << false;
        QTest::newRow("rows cut short") << "short rows" << false;
        QTest::newRow("rows made with another Qt") << "other Qt" << false;
        QTest::newRow("second opening") << "again" << false;
    }
    void shouldTakeRowsReadAheadOnlyFromFileHoldingTheirBytes()
    {
        QFETCH(QString, change);
        QFETCH(bool, taken);
        QFile source(path_);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The bytes of the standard file and the rows made from them are a matching pair. Each
        // case below spoils one side of it, or opens the table in another way.
        const QByteArray image = source.readAll();
        // RowsImage is asked of an open table. That table is then destroyed, so nothing of it is
        // left when the rows are handed to another.
        QByteArray rows = Opened().RowsImage();
        table_.reset();

        const QString path = dir_.filePath(QStringLiteral("ahead.db"));
        QByteArray file = image;
        if (change == u"letter") {
            // ё and е take two bytes each: the file keeps its size.
            const QByteArray from = QStringLiteral("Семёнов").toUtf8(), to = QStringLiteral("Семенов").toUtf8();
            // The size must stay equal, or the case would only show that a file of another length
            // is noticed, which "longer" does already.
            QCOMPARE(from.size(), to.size());
            QVERIFY(file.contains(from));
            file.replace(from, to);
        }
        if (change == u"short rows")
            rows.chop(8);
        if (change == u"other Qt") {
            // Dots become commas, so the image keeps its length and differs only in the version
            // text.
            const QByteArray version(qVersion());
            QVERIFY(rows.contains(version));
            rows.replace(version, QByteArray(version).replace('.', ','));
        }
        // Both cases write a file with a thirteenth entry. In "longer" the bytes handed over are
        // still those of the standard file, so they differ from the file opened.
        if (change == u"longer" || change == u"other database") {
            std::vector<Row> more = kRows;
            more.push_back({"Яковлев Я.Я.", "ул.Ленина", "3", "", "21888", "г", ""});
            Write(path, more);
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(file), file.size());
        }
        QByteArray aheadImage = image;
        if (change == u"other database") {
            QFile other(path);
            QVERIFY(other.open(QIODevice::ReadOnly));
            // Now the bytes handed over agree with the file, but the rows were made from the
            // standard one. Comparing bytes with the file is not enough here; the rows must also
            // be tied to the bytes they came from.
            aheadImage = other.readAll();
        }

        // Called on the class before the table exists: the rows wait there for an opening that
        // fits them.
        TADOTable::ReadAhead(aheadImage, rows);
        auto table = MakeTable(path);
        if (change == u"table name")
            table->TableName = QStringLiteral("Общий");
        // Without Mode=Read the connection is no longer read-only, and such a table must read its
        // file itself.
        if (change == u"writing")
            table->ConnectionString.replace(QStringLiteral("Mode=Read;"), QString());
        if (change == u"fields") {
            table = std::make_unique<TADOTable>();
            table->ConnectionString = ConnectionStringFor(path);
            table->TableName = DirectoryTableName.toString();
            // Only the first two fields, Код and ФАМИЛИЯ, are added. The rows were made with all
            // eight, so they do not fit this table.
            AddDirectoryField<0>(table.get());
            AddDirectoryField<1>(table.get());
        }
        if (change == u"again") {
            // The first opening takes the rows, as the check confirms. They serve one opening
            // only, so the second one reads the file.
            table->Open();
            QVERIFY(table->RowsReadAhead());
            table->Close();
        }
        table->Open();
        QCOMPARE(table->RowsReadAhead(), taken);

        // The contents must be the file's own in each case, whether the rows were taken or not.
        // Only RowsReadAhead may tell the difference.
        const std::vector<QStringList> expected = RowsAsSqliteGivesThem(path);
        QCOMPARE(table->RecordCount(), int(expected.size()));
        // Goes by the table's own number of fields, as the "fields" case has two and the others
        // eight.
        for (int i = 0; i < table->ViewCount(); ++i)
            for (int c = 0; c < int(table->Fields().size()); ++c)
                QCOMPARE(table->ViewText(i, c), expected[size_t(i)][c]);
        // What a search and a sort read besides the texts came along as well.
        table->SetFilter(QStringLiteral("ФАМИЛИЯ like 'ив%'"));
        table->SetFiltered(true);
        QCOMPARE(ViewCodes(*table), (QList<int>{1, 2, 11}));
        // Entries 1 and 11 have the same surname and keep their stored order, and "иванова"
        // follows them. The surname is used for both steps because the table with two fields has
        // it as well.
        table->SetSort(QStringLiteral("ФАМИЛИЯ ASC"));
        QCOMPARE(ViewCodes(*table), (QList<int>{1, 11, 2}));
    }
};

QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"

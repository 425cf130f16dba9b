// The directory table over a snapshot: opening, view, filter, sort, steps and
// the failures of each.
#include "TADOTable.h"
#include "support/DirectoryFixture.h"
#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using namespace DirectoryFixture;

namespace {

// A dozen entries with the awkward cases a real directory has.
const std::vector<Row> kRows = {
    {"Иванов И.И.", "ул.Ленина", "12", "5", "21345", "г", ""},                 // 1
    {"иванова А.П.", "ул.Ленина", "12А", "6", "21346", "г", ""},               // 2
    {"Ёлкин П.С.", "пр.Мира", "3/1", "", "356789", "т", ""},                  // 3
    {"Елизаров В.В.", "ул.Садовая", "9", "", "21400", "д", ""},                // 4
    {"Школа №3", "ул.Ленина", "10", "", "22001", "п", "Директор"},             // 5
    {"Школа №3", "ул.Ленина", "10", "", "22002", "п", "Вахта"},                // 6
    {"О'Коннор Д.", "пер.Тихий", "7", "", "21500", "Г", ""},                    // 7
    {"Колхоз \"Рассвет\"", "с.Ольховка", "1", "", "41100", "дп", "Правление"}, // 8
    {"Емельянов К.К.", "ул.Садовая", "9", "", "21401", "", ""},                // 9
    {QString(60, u'Ж'), "ул.Ленина", "1", "1", "21999", "г ", ""},             // 10
    {"Иванов И.И.", QString(), "2", "", "21000", QString(), ""},               // 11
    {"Семёнов Г.Г.", "ул.Молодёжная", "101", "44", "21777", "д", ""},          // 12
};

// The Код values of the view, in view order, found by stepping through it.
QList<int> ViewCodes(TADOTable &table)
{
    QList<int> codes;
    for (int i = 0; i < table.ViewCount(); ++i)
        codes << table.ViewText(i, 0).toInt();
    return codes;
}

QString CurrentCode(TADOTable &table) { return table.FieldByName(QStringLiteral("Код"))->AsString(); }

template <typename F> QString FailureText(F &&f)
{
    try {
        f();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return QStringLiteral("(no failure)");
}

enum class Damage { Header, SchemaPage, TableRoot, LastLeaf, CutShort };

// The page's number of the table's root, or of its last leaf in key order.
int PageOfTable(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    int page = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            page = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return page;
}

// Spoils one place of a database file, as a bad sector or a cut copy would.
void Damaged(const QString &path, Damage damage)
{
    constexpr qint64 kPageSize = 4096;
    const int root = PageOfTable(path, "SELECT rootpage FROM sqlite_master WHERE name = 'Общий'");
    const int lastLeaf = PageOfTable(path, "SELECT pageno FROM dbstat WHERE name = 'Общий' AND pagetype = 'leaf' "
                                           "ORDER BY path DESC LIMIT 1");
    QVERIFY(root > 1 && lastLeaf > root);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(QByteArray(file.read(100)).mid(16, 2), QByteArray::fromHex("1000"));  // the page size
    QVERIFY(file.size() > 8 * kPageSize);
    // Where the b-tree's page type stands: a byte no page may hold there.
    const auto spoilPageType = [&](qint64 page) {
        QVERIFY(file.seek((page - 1) * kPageSize + (page == 1 ? 100 : 0)));
        QCOMPARE(file.write("\xFF", 1), 1);
    };
    switch (damage) {
    case Damage::Header:
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(QByteArray(100, 'x')), 100);
        break;
    case Damage::SchemaPage:
        spoilPageType(1);
        break;
    case Damage::TableRoot:
        spoilPageType(root);
        break;
    case Damage::LastLeaf:
        spoilPageType(lastLeaf);
        break;
    case Damage::CutShort:
        QVERIFY(file.resize(file.size() / 2));
        break;
    }
}

const QString kClosed = QStringLiteral("ADOTable1: Cannot perform this operation on a closed dataset");

}  // namespace

Q_DECLARE_METATYPE(Damage)

class TableTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TADOTable> table_;

    TADOTable &Opened()
    {
        table_ = MakeTable(path_);
        table_->Open();
        return *table_;
    }

private slots:
    void initTestCase()
    {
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
        QTest::newRow("two-letter code past declared size 1") << 8 << "ПРИМЕЧАНИЕ" << "дп";
        QTest::newRow("name in small letters") << 8 << "примечание" << "дп";
        QTest::newRow("mixed case") << 8 << "ПрИмЕчАнИе" << "дп";
        QTest::newRow("sixty letters past declared size 50") << 10 << "ФАМИЛИЯ" << QString(60, u'Ж');
        QTest::newRow("trailing blank kept") << 10 << "ПРИМЕЧАНИЕ" << "г ";
        QTest::newRow("null reads empty") << 11 << "УЛИЦА" << "";
        QTest::newRow("apostrophe") << 7 << "ФАМИЛИЯ" << "О'Коннор Д.";
        QTest::newRow("integer key") << 12 << "код" << "12";
    }
    void shouldReadColumnTextWhole()
    {
        QFETCH(int, code);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        TADOTable &table = Opened();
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
        const int before = table.SetActiveRecord(7);
        QCOMPARE(table.FieldByName(QStringLiteral("ПРИМЕЧАНИЕ"))->AsString(), QStringLiteral("дп"));
        QCOMPARE(table.RecNo(), 1);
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
        const QString ok = ConnectionStringFor(QStringLiteral("%1"));
        QTest::newRow("old provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Mode=Read" << ""
                                      << "общий" << "provider 'Microsoft.Jet.OLEDB.4.0' cannot be found";
        QTest::newRow("no provider") << "Data Source=%1" << "" << "общий" << "no Provider is named";
        QTest::newRow("part without equals") << "Provider=SQLite;%1" << "" << "общий" << "is not of the form key=value";
        QTest::newRow("unknown key") << "Provider=SQLite;Data Source=%1;Colour=Red" << "" << "общий"
                                     << "unknown key 'Colour'";
        QTest::newRow("unknown mode") << "Provider=SQLite;Data Source=%1;Mode=Sideways" << "" << "общий"
                                      << "unknown Mode 'Sideways'";
        QTest::newRow("missing file") << "Provider=SQLite;Data Source=%1.missing;Mode=Read" << "" << "общий"
                                      << "No such file or directory";
        QTest::newRow("no such table") << ok << "" << "частный" << "there is no table 'частный'";
        QTest::newRow("column missing")
            << ok << R"(CREATE TABLE "Общий" ("Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "ТЕЛЕФОН" TEXT, "ДОЛЖНОСТЬ" TEXT))"
            << "общий" << "ADOTable1: Field 'ПРИМЕЧАНИЕ' not found";
        QTest::newRow("text key")
            << ok << R"(CREATE TABLE "Общий" ("Код" TEXT, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "ТЕЛЕФОН" TEXT, "ПРИМЕЧАНИЕ" TEXT, "ДОЛЖНОСТЬ" TEXT))"
            << "общий" << "ADOTable1: Type mismatch for field 'Код', expecting: AutoInc actual: WideString";
        QTest::newRow("numeric phone")
            << ok << R"(CREATE TABLE "Общий" ("Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" TEXT, "УЛИЦА" TEXT, "ДОМ" TEXT,
                     "КВАРТИРА" TEXT, "телефон" REAL, "ПРИМЕЧАНИЕ" TEXT, "ДОЛЖНОСТЬ" TEXT))"
            << "общий" << "ADOTable1: Type mismatch for field 'телефон', expecting: WideString actual: Float";
    }
    void shouldRejectOpening()
    {
        QFETCH(QString, connection);
        QFETCH(QString, schema);
        QFETCH(QString, tableName);
        QFETCH(QString, expected);
        QString path = path_;
        if (!schema.isEmpty()) {
            path = dir_.filePath(QStringLiteral("odd.db"));
            Write(path, {}, schema.toUtf8().constData());
        }
        auto table = MakeTable(path);
        table->ConnectionString = connection.arg(path);
        table->TableName = tableName;
        const QString text = FailureText([&] { table->Open(); });
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(!table->Active());
        QCOMPARE(FailureText([&] { table->RecordCount(); }), kClosed);
    }

    // The file is handed to the engine by an URI: its name must come through as it is.
    void shouldOpenFileOfAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("question mark") << "what?immutable=0.db" << false;
        QTest::newRow("number sign") << "#1.db" << false;
        QTest::newRow("percent signs") << "100%25%.db" << false;
        QTest::newRow("blanks and Cyrillic") << "Справочник г. Мирославск.db" << false;
        QTest::newRow("backquote") << "`tmp.dll" << false;
        QTest::newRow("double slash") << "sub//x.db" << false;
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
        for (int i = 0; i < 3000; ++i)
            rows.push_back(
                {QStringLiteral("Абонент %1").arg(i), "ул.Ленина", "1", "2", QString::number(200000 + i), "г", ""});
        Write(path, rows);
        Damaged(path, damage);
        if (QTest::currentTestFailed())
            return;

        auto table = MakeTable(path);
        QCOMPARE(FailureText([&] { table->Open(); }),
                 QStringLiteral("Cannot open database \"%1\": %2").arg(path, reason));
        QVERIFY(!table->Active());
    }

    void shouldFailOnClosedTable_data()
    {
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
        const std::function<void()> operations[] = {
            [&] { table->RecordCount(); }, [&] { table->SetSort(QStringLiteral("ДОМ ASC")); },
            [&] { table->Next(); }, [&] { table->Prior(); }};
        QCOMPARE(FailureText(operations[operation]), kClosed);
    }

    void shouldRecordFilterOnClosedTableAndApplyItAtOpening()
    {
        auto table = MakeTable(path_);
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
        table.SetFilter(QStringLiteral("ФАМИЛИЯ like 'Школа%'"));
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("3"));
        table.SetFiltered(true);
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.Next();
        table.SetFiltered(true);  // already on: not applied again
        QCOMPARE(CurrentCode(table), QStringLiteral("6"));
        table.SetFiltered(false);
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("1"));
    }

    void shouldCountAllWithEmptyFilterSwitchedOn()
    {
        TADOTable &table = Opened();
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
        QTest::newRow("yo is not ye") << "ФАМИЛИЯ like 'Е%'" << QList<int>{4, 9};
        QTest::newRow("yo finds yo") << "ФАМИЛИЯ like 'ё%'" << QList<int>{3};
        QTest::newRow("doubled apostrophe") << "ФАМИЛИЯ like 'О''К%'" << QList<int>{7};
        QTest::newRow("quote inside value") << "ФАМИЛИЯ like 'Колхоз \"Р%'" << QList<int>{8};
        QTest::newRow("blank kept in value") << "ФАМИЛИЯ like 'Школа №%'" << QList<int>{5, 6};
        QTest::newRow("no blank in value") << "ФАМИЛИЯ like 'Школа№%'" << QList<int>{};
        QTest::newRow("two clauses, and behind apostrophe")
            << "ФАМИЛИЯ like 'Школа%'and ДОЛЖНОСТЬ like 'В%'" << QList<int>{6};
        QTest::newRow("three clauses") << "ФАМИЛИЯ like 'и%'and УЛИЦА like 'ул%'and ДОМ like '12%'"
                                       << QList<int>{1, 2};
        QTest::newRow("keywords in any case") << "фамилия LIKE 'Е%' AnD дом Like '9%'" << QList<int>{4, 9};
        QTest::newRow("exact without wildcard") << "ДОМ like '12'" << QList<int>{1};
        QTest::newRow("exact empty matches empty and null") << "УЛИЦА like ''" << QList<int>{11};
        QTest::newRow("both ends: contains") << "УЛИЦА like '%садов%'" << QList<int>{4, 9};
        QTest::newRow("percent alone: every entry") << "КВАРТИРА like '%'" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("two percents: every entry") << "КВАРТИРА like '%%'" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("category d is not dp") << "ПРИМЕЧАНИЕ like 'д'" << QList<int>{4, 12};
        QTest::newRow("category prefix d") << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 8, 12};
        QTest::newRow("full width value") << QString("ФАМИЛИЯ like '%1%'").arg(QString(60, u'ж')) << QList<int>{10};
        QTest::newRow("longer than any value") << QString("ФАМИЛИЯ like '%1%'").arg(QString(61, u'Ж')) << QList<int>{};
        QTest::newRow("integer key prefix") << "Код like '1%'" << QList<int>{1, 10, 11, 12};
        QTest::newRow("no entry passes") << "ТЕЛЕФОН like '9%'" << QList<int>{};
        QTest::newRow("blank text is no filter") << "   " << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    void shouldMatch()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, codes);
        TADOTable &table = Opened();
        table.SetFilter(filter);
        table.SetFiltered(true);
        QCOMPARE(ViewCodes(table), codes);
        QCOMPARE(table.RecordCount(), codes.size());
        QCOMPARE(table.RecNo(), codes.isEmpty() ? -1 : 0);
    }

    void shouldRejectFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wildcard only in front") << "ФАМИЛИЯ like '%ов'" << "a wildcard may stand only at the end";
        QTest::newRow("wildcard inside") << "ФАМИЛИЯ like 'Ив%ов%'" << "a wildcard may stand only at the end";
        QTest::newRow("star inside") << "ФАМИЛИЯ like 'Ив*ов'" << "a wildcard may stand only at the end";
        QTest::newRow("doubled wildcard at end") << "ФАМИЛИЯ like 'Ив%%'" << "a wildcard may stand only at the end";
        QTest::newRow("unknown column") << "ОТЧЕСТВО like 'И%'" << "there is no column 'ОТЧЕСТВО'";
        QTest::newRow("equals") << "ФАМИЛИЯ = 'И'" << "only 'like'";
        QTest::newRow("or") << "ФАМИЛИЯ like 'И%' or ДОМ like '1%'" << "only be joined by 'and'";
        QTest::newRow("unclosed value") << "ФАМИЛИЯ like 'И%" << "no closing apostrophe";
        QTest::newRow("single apostrophe inside") << "ФАМИЛИЯ like 'О'Коннор%'" << "only be joined by 'and'";
        QTest::newRow("unquoted value") << "ФАМИЛИЯ like И%" << "a value in apostrophes is expected";
        QTest::newRow("dangling and") << "ФАМИЛИЯ like 'И%'and" << "a column name is missing";
        QTest::newRow("leading and") << "and ФАМИЛИЯ like 'И%'" << "only 'like'";
        QTest::newRow("junk after") << "ФАМИЛИЯ like 'И%')" << "unexpected ')'";
    }
    void shouldRejectFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, reason);
        TADOTable &table = Opened();
        table.Next();
        // Switching on fails: the switch stays off and the view as it was.
        table.SetFilter(filter);
        QString text = FailureText([&] { table.SetFiltered(true); });
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(!table.Filtered());
        QCOMPARE(table.RecordCount(), 12);
        QCOMPARE(CurrentCode(table), QStringLiteral("2"));
        // Set while on: not recorded, the view kept.
        table.SetFilter(QStringLiteral("ДОМ like '9%'"));
        table.SetFiltered(true);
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
        QTest::newRow("yo beside ye, equal names in stored order")
            << "ФАМИЛИЯ ASC" << "" << QList<int>{4, 3, 9, 10, 1, 11, 2, 8, 7, 12, 5, 6};
        QTest::newRow("houses as text: 10 before 9") << "ДОМ ASC" << "УЛИЦА like 'ул.%'" << QList<int>{10, 5, 6, 12, 1, 2, 4, 9};
        QTest::newRow("under a filter") << "ТЕЛЕФОН ASC" << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 12, 8};
        QTest::newRow("small letters in name and keyword") << "телефон asc" << "ПРИМЕЧАНИЕ like 'д%'" << QList<int>{4, 12, 8};
        QTest::newRow("integer key") << "Код ASC" << "ДОМ like '1%'" << QList<int>{1, 2, 5, 6, 8, 10, 12};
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
        QCOMPARE(ViewCodes(table), (QList<int>{10, 12, 1, 2, 11, 7, 4, 9}));
        QCOMPARE(CurrentCode(table), QStringLiteral("10"));
        table.SetFiltered(false);
        QCOMPARE(ViewCodes(table), (QList<int>{8, 10, 5, 6, 12, 1, 2, 11, 3, 7, 4, 9}));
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
        table.SetSort(QStringLiteral("ФАМИЛИЯ ASC"));
        QCOMPARE(ViewCodes(table), (QList<int>{10, 1, 2, 5, 6}));
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.SetSort(QStringLiteral("ТЕЛЕФОН ASC"));
        QCOMPARE(CurrentCode(table), QStringLiteral("5"));
        table.SetSort(QString());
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
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR);
        QVERIFY(fd >= 0);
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
        const QString alphabet = QStringLiteral("абвАБВёЁеЕabAB '%*1");
        const auto word = [&](int maxLength) {
            QString s;
            for (int n = int(random.bounded(maxLength + 1)); n > 0; --n)
                s += alphabet.at(int(random.bounded(alphabet.size())));
            return s;
        };
        std::vector<Row> rows;
        for (int i = 0; i < 800; ++i)
            rows.push_back({word(4), word(3), word(2), word(2), word(3), word(2), word(3)});
        const QString path = dir_.filePath(QStringLiteral("random.db"));
        Write(path, rows);
        auto table = MakeTable(path);
        table->Open();
        table->SetFiltered(true);
        const QStringList columns = {"ФАМИЛИЯ", "УЛИЦА", "ДОМ", "КВАРТИРА", "ТЕЛЕФОН", "ПРИМЕЧАНИЕ", "ДОЛЖНОСТЬ"};
        for (int round = 0; round < 400; ++round) {
            QStringList clauses;
            std::vector<std::pair<int, QString>> tests;  // column, value as written
            for (int n = 1 + int(random.bounded(3)); n > 0; --n) {
                const int column = int(random.bounded(columns.size()));
                const QString value = word(2).remove(u'%').remove(u'*') + QStringLiteral("%");
                const QString front = random.bounded(4) == 0 ? QStringLiteral("%") : QString();
                tests.push_back({column, front + value});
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
                    QString core = value.toCaseFolded();
                    core.chop(1);
                    if (core.startsWith(u'%'))
                        passes = passes && cell.contains(core.mid(1));
                    else
                        passes = passes && cell.startsWith(core);
                }
                if (passes)
                    expected << r + 1;
            }
            QVERIFY2(ViewCodes(*table) == expected, qPrintable(filter));
        }
    }
};

QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"

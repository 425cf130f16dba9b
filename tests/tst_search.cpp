// The live search: every change of a search box rebuilds the filter from all
// six boxes, shows or hides the rows and writes the number of hits.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TStaticText.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/TemporaryCurrentDirectory.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>

namespace {

using Texts = std::array<QString, 6>;  // Edit1 .. Edit6

// One entry as the boxes search it: Код, then the columns of Edit1 .. Edit6.
struct Entry {
    // Kept as decimal text, so that it can be compared directly with what the table's view returns
    // for its first column.
    QString code;
    Texts values;
};

// Reads the file through SQLite alone, so the expected results do not depend on the table under
// test. Any failure gives an empty list, or a shorter one, which callers catch by checking the
// number of entries. The query sets no order, so nothing should rely on one.
std::vector<Entry> ReadEntries(const QString &path)
{
    std::vector<Entry> entries;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed all
        // the same; closing null does nothing.
        sqlite3_close(db);
        return entries;
    }
    // The order of the columns matters: Код is column 0 and the six after it follow Edit1 ..
    // Edit6, so box c reads column c + 1.
    const char *sql = "SELECT Код, ФАМИЛИЯ, ДОЛЖНОСТЬ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН FROM Общий";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Entry entry;
            entry.code = QString::number(sqlite3_column_int64(stmt, 0));
            // The byte length is passed along, so the text is not cut at an embedded zero. A NULL
            // column gives a null pointer with length 0 and so becomes an empty string.
            for (int c = 0; c < 6; ++c)
                entry.values[size_t(c)] =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c + 1)),
                                      sqlite3_column_bytes(stmt, c + 1));
            entries.push_back(std::move(entry));
        }
    }
    // The statement has to go before the connection, or the close is refused. After a failed
    // prepare it is null, which is allowed here.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return entries;
}

using WindowFixture::kClosedTable;
using WindowFixture::SearchBoxes;

// Both signs mean the same to the filter language, so the evaluation below treats them alike.
bool IsWildcard(QChar c) { return c == u'%' || c == u'*'; }

// The codes of the entries that the boxes find, plainly, or nothing when the
// filter language rejects a box: its value is the text with "%" behind it, and
// a wildcard may stand only at the value's end or at both of its ends; one at
// the front makes the clause a "contains".
std::optional<QStringList> Expected(const std::vector<Entry> &entries, const Texts &texts)
{
    // The condition set by one filled box: which value of the entry it looks at, whether the text
    // may stand anywhere or only at the start, and the text with letter case removed.
    struct Test {
        size_t column;
        bool contains;
        QString folded;
    };
    std::vector<Test> tests;
    for (size_t b = 0; b < 6; ++b) {
        if (texts[b].isEmpty())
            continue;
        // What stands before the value's closing wildcard, which is the box text itself. "ИВ" has
        // the value "ИВ%" and the core "ИВ", a plain prefix; "*ИН" has the core "*ИН", which loses
        // its front sign below and becomes a search for "ИН" anywhere.
        QString core = (texts[b] + u'%').chopped(1);
        const bool contains = !core.isEmpty() && IsWildcard(core.front());
        if (contains)
            core.remove(0, 1);
        // With the front sign gone, a wildcard still left is one the language rejects. "ИВ%" fails
        // here because its value is "ИВ%%", and "%%" fails because one sign remains. A single "%"
        // passes with an empty core, which every value contains. One bad box rejects the whole
        // filter.
        if (std::any_of(core.begin(), core.end(), IsWildcard))
            return std::nullopt;
        tests.push_back({b, contains, core.toCaseFolded()});
    }
    QStringList codes;
    for (const Entry &entry : entries) {
        // All boxes must match at once. With no box filled there is no condition, all_of is true
        // for each entry, and all codes are returned. That is what an emptied search is expected
        // to count.
        const bool passes = std::all_of(tests.begin(), tests.end(), [&](const Test &t) {
            // Box and entry are folded the same way, so "иванов" finds "ИВАНОВ" in Cyrillic as
            // well as in Latin.
            const QString value = entry.values[t.column].toCaseFolded();
            return t.contains ? value.contains(t.folded) : value.startsWith(t.folded);
        });
        if (passes)
            codes << entry.code;
    }
    return codes;
}

// The noun is not inflected: one hit also reads "Найдено 1 строк". The tests compare the whole
// sentence.
QString Found(qsizetype count) { return QStringLiteral("Найдено %1 строк").arg(count); }

// Reads the boxes back instead of trusting what was sent to them, because a typed key can arrive
// as another letter: "f" becomes "А".
Texts BoxTexts(TForm1 &form)
{
    Texts texts;
    const auto boxes = SearchBoxes(form);
    for (size_t b = 0; b < 6; ++b)
        texts[b] = boxes[b]->Text();
    return texts;
}

// Takes the rows the table lets through its filter, whether or not the grid is showing them.
// Column 0 is compared with Код.
QStringList ViewCodes(const TADOTable &table)
{
    QStringList codes;
    for (int i = 0; i < table.ViewCount(); ++i)
        codes << table.ViewText(i, 0);
    return codes;
}

// What the window shows after the last search, against the plain evaluation
// of its boxes; empty when it agrees.
QString Disagreement(TForm1 &form, const std::vector<Entry> &entries)
{
    const Texts texts = BoxTexts(form);
    const bool anyText = std::any_of(texts.begin(), texts.end(), [](const QString &t) { return !t.isEmpty(); });
    const std::optional<QStringList> expected = Expected(entries, texts);
    const bool shown = form.DataSource1->Enabled();
    const QString status = form.Label7->Caption();
    const int gridRows = form.DBGrid1->model()->rowCount();
    QStringList problems;
    // After a rejection the filter is off and the rows are hidden, so the status counts all
    // entries, not 0.
    if (!expected) {
        if (shown || form.ADOTable1->Filtered())
            problems << QStringLiteral("a rejected filter left the rows shown or the filter on");
        if (status != Found(qsizetype(entries.size())))
            problems << QStringLiteral("status after rejection: %1").arg(status);
        // A grid without data still has one row, the empty one under the titles, so hidden rows
        // mean 1 and not 0.
        if (gridRows != 1)
            problems << QStringLiteral("hidden rows but %1 grid rows").arg(gridRows);
        return problems.join(u"; ");
    }
    QStringList expectedCodes = *expected;
    QStringList codes = ViewCodes(*form.ADOTable1);
    // Only the set of entries matters here, so both lists are sorted. They sort as text, "10"
    // before "2", which does no harm as both sides do the same.
    expectedCodes.sort();
    codes.sort();
    if (!form.ADOTable1->Filtered())
        problems << QStringLiteral("an accepted filter is off");
    // With all boxes empty the filter is accepted and stays on, yet the rows are hidden. So the
    // visibility of the rows follows the boxes, not the filter.
    if (shown != anyText)
        problems << QStringLiteral("rows shown: %1").arg(shown);
    if (status != Found(expected->size()))
        problems << QStringLiteral("status %1, expected %2").arg(status, Found(expected->size()));
    if (codes != expectedCodes)
        problems << QStringLiteral("entries %1, expected %2").arg(codes.join(u','), expectedCodes.join(u','));
    // Three hits give 3 rows. No hits give 1, the empty row, and so do hidden rows, however many
    // entries were found.
    const int expectedGridRows = shown ? std::max<int>(1, int(expected->size())) : 1;
    if (gridRows != expectedGridRows)
        problems << QStringLiteral("%1 grid rows, expected %2").arg(gridRows).arg(expectedGridRows);
    return problems.join(u"; ");
}

// Quotes each text so that blanks and empty boxes can be told apart in a failure message.
QString Describe(const Texts &texts)
{
    QStringList quoted;
    for (const QString &t : texts)
        quoted << u'"' + t + u'"';
    return quoted.join(u' ');
}

// ФАМИЛИЯ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН, ПРИМЕЧАНИЕ, ДОЛЖНОСТЬ; Код 1.. in this order.
const std::vector<DirectoryFixture::Row> kRows = {
    {"ИВАНОВ И.И.", "ул.Ленина", "1", "2", "21345", "г", "инженер"},
    {"Иванова А.П.", "ул.Ленина", "12", "7", "21346", "г", ""},
    {" ИВАНОВ С.С.", "ул.Советская", "3", "", "65000", "г", ""},
    {"ИВАНОВ ПЕТР", "ул.Мира", "1", "2", "21999", "д", "инженер-механик"},
    {"O'Brien J.", "ул.Мира", "5", "", "30303", "т", "переводчик"},
    {"abc Ltd", "ул.Мира", "7", "1", "30404", "п", "armorer"},
    {"д'Артаньян Ш.", "пер.Гасконский", "4", "1", "44444", "д", "мушкетёр"},
    {"ПЕТРОВ П.П.", "ул.Ленина", "1а", "2", "21777", "п", "директор"},
    {"Сидоров", "ул.Ленина", "12", "", "65123", "дп", "arm wrestler"},
    {"Школа №1", "ул. Ленина", "1", "", "21000", "п", "директор"},
};

}  // namespace

// Most tests search a small fixture whose hits can be worked out by hand, or a random directory;
// those that type into the created window use the embedded one. Expected results come from
// ReadEntries and Expected, and actual ones from the window.
class SearchTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;
    // Read once in initTestCase and only compared against afterwards. The Код of an entry is its
    // place in kRows, counted from 1.
    std::vector<Entry> fixtureEntries_;
    // The entries of the embedded directory, read from a separate copy and not from the file the
    // window writes.
    std::vector<Entry> realEntries_;
    // Renewed for each test, so that a file or link left in the current directory by one test
    // cannot reach the next.
    std::unique_ptr<TemporaryCurrentDirectory> current_;

    // The real window: FormCreate writes out the embedded directory and opens it.
    TForm1 &CreatedAndShown()
    {
        TForm1 &form = suite_.Created();
        WindowFixture::ShowExposed(form);
        return form;
    }

    // Fills only the boxes that have a text and clears none, so it expects a form with empty
    // boxes. A list shorter than six is fine, as value() gives an empty string past the end. Each
    // setText runs a search of its own, and only the last one sees all the texts.
    static void SetTexts(TForm1 &form, const QStringList &texts)
    {
        // Last box first: the final search must still read every box.
        const auto boxes = SearchBoxes(form);
        for (int b = 5; b >= 0; --b)
            if (!texts.value(b).isEmpty())
                boxes[size_t(b)]->setText(texts.value(b));
    }

private slots:
    void initTestCase()
    {
        suite_.WriteFixture(kRows);
        fixtureEntries_ = ReadEntries(suite_.Fixture());
        // Guards the expected side: if the fixture could not be read, later comparisons would be
        // made against too few entries.
        QCOMPARE(fixtureEntries_.size(), kRows.size());

        const QString reference = suite_.FilePath(QStringLiteral("reference.db"));
        // SQLite opens files, not Qt resources, so the embedded directory is first copied to disk.
        QVERIFY(QFile::copy(QStringLiteral(":/RCDATA/1"), reference));
        realEntries_ = ReadEntries(reference);
        QVERIFY(realEntries_.size() > 1000);
    }

    void init()
    {
        // The directory has to be entered before a window is created, because FormCreate writes
        // its database there.
        current_ = std::make_unique<TemporaryCurrentDirectory>();
        QVERIFY(current_->isValid());
        QVERIFY(current_->entered());
        suite_.Init();
    }

    void cleanup()
    {
        // The window lets go of its file before the current directory goes.
        suite_.Cleanup();
        current_.reset();
    }

    // Each filled box gives one clause, its text with "%" behind it, and the clauses are joined by
    // "and " without a blank in front. The text is compared exactly, so that missing blank is part
    // of the expectation.
    void shouldBuildFilterTextFromBoxesInColumnOrder_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("filter");
        const QString t1 = "ИВАНОВ", t2 = "ИНЖЕНЕР", t3 = "УЛ.", t4 = "1", t5 = "2", t6 = "21";
        QTest::newRow("no box") << QStringList{} << "";
        QTest::newRow("Edit1") << QStringList{t1} << "ФАМИЛИЯ like 'ИВАНОВ%'";
        QTest::newRow("Edit3") << QStringList{"", "", t3} << "УЛИЦА like 'УЛ.%'";
        QTest::newRow("Edit6") << QStringList{"", "", "", "", "", t6} << "ТЕЛЕФОН like '21%'";
        QTest::newRow("Edit1 Edit2") << QStringList{t1, t2} << "ФАМИЛИЯ like 'ИВАНОВ%'and ДОЛЖНОСТЬ like 'ИНЖЕНЕР%'";
        QTest::newRow("Edit2 Edit6") << QStringList{"", t2, "", "", "", t6}
                                     << "ДОЛЖНОСТЬ like 'ИНЖЕНЕР%'and ТЕЛЕФОН like '21%'";
        QTest::newRow("Edit4 Edit5") << QStringList{"", "", "", t4, t5} << "ДОМ like '1%'and КВАРТИРА like '2%'";
        QTest::newRow("Edit3 Edit4 Edit6")
            << QStringList{"", "", t3, t4, "", t6} << "УЛИЦА like 'УЛ.%'and ДОМ like '1%'and ТЕЛЕФОН like '21%'";
        QTest::newRow("all six") << QStringList{t1, t2, t3, t4, t5, t6}
                                 << "ФАМИЛИЯ like 'ИВАНОВ%'and ДОЛЖНОСТЬ like 'ИНЖЕНЕР%'and УЛИЦА like 'УЛ.%'"
                                    "and ДОМ like '1%'and КВАРТИРА like '2%'and ТЕЛЕФОН like '21%'";
        QTest::newRow("Edit2 Edit5, only the first and goes")
            << QStringList{"", t2, "", "", t5} << "ДОЛЖНОСТЬ like 'ИНЖЕНЕР%'and КВАРТИРА like '2%'";
        // Here the text itself starts with "a", and further down with "and ". These rows make sure
        // that dropping the unneeded first "and" never eats letters of the search text.
        QTest::newRow("pasted a in Edit1") << QStringList{"abc"} << "ФАМИЛИЯ like 'abc%'";
        QTest::newRow("pasted a in Edit1 with Edit3")
            << QStringList{"abc", "", "ул."} << "ФАМИЛИЯ like 'abc%'and УЛИЦА like 'ул.%'";
        QTest::newRow("pasted a in Edit2, Edit1 empty") << QStringList{"", "arm"} << "ДОЛЖНОСТЬ like 'arm%'";
        QTest::newRow("pasted and in Edit2, Edit1 empty") << QStringList{"", "and "} << "ДОЛЖНОСТЬ like 'and %'";
        QTest::newRow("pasted a in Edit2 with Edit4")
            << QStringList{"", "arm", "", "7"} << "ДОЛЖНОСТЬ like 'arm%'and ДОМ like '7%'";
        QTest::newRow("apostrophe doubled") << QStringList{"O'Brien"} << "ФАМИЛИЯ like 'O''Brien%'";
        // Each apostrophe in the box is doubled inside the quotes: ''x' turns into ''''x'', and
        // the opening quote makes it five in a row at the front.
        QTest::newRow("apostrophes doubled in a later box")
            << QStringList{"", "", "''x'", "", "", "2"} << "УЛИЦА like '''''x''%'and ТЕЛЕФОН like '2%'";
        QTest::newRow("blank only") << QStringList{" "} << "ФАМИЛИЯ like ' %'";
        QTest::newRow("blanks at both ends kept") << QStringList{" ИВ "} << "ФАМИЛИЯ like ' ИВ %'";
        QTest::newRow("letter case kept in Edit1") << QStringList{"иВаН"} << "ФАМИЛИЯ like 'иВаН%'";
    }
    void shouldBuildFilterTextFromBoxesInColumnOrder()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, filter);
        TForm1 &form = suite_.Made();
        // SetTexts does nothing for an empty list, so no search would run. Filling and clearing
        // Edit1 forces one that ends with all boxes empty.
        if (filter.isEmpty()) {
            form.Edit1->setText(QStringLiteral("ИВ"));
            form.Edit1->clear();
        }
        SetTexts(form, texts);
        QCOMPARE(form.ADOTable1->Filter(), filter);
        QCOMPARE(form.DataSource1->Enabled(), !filter.isEmpty());
        const QString problem = Disagreement(form, fixtureEntries_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The codes are places in kRows counted from 1, listed in the order in which the grid has to
    // show them.
    void shouldShowHitsOfAcceptedFilter_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("status");
        QTest::newRow("one hit") << 0 << "СИД" << QList<int>{9} << "Найдено 1 строк";
        QTest::newRow("no hit") << 0 << "ЯЯЯ" << QList<int>{} << "Найдено 0 строк";
        // Entry 3 is missing because its surname starts with a blank, and the search looks at the
        // start of the value. The row with the leading blank finds just that entry.
        QTest::newRow("several hits") << 0 << "ИВАНОВ" << QList<int>{1, 2, 4} << "Найдено 3 строк";
        QTest::newRow("letter case ignored") << 0 << "иванов" << QList<int>{1, 2, 4} << "Найдено 3 строк";
        QTest::newRow("pasted apostrophe finds the entry") << 0 << "д'Арт" << QList<int>{7} << "Найдено 1 строк";
        QTest::newRow("apostrophe at the end") << 0 << "O'" << QList<int>{5} << "Найдено 1 строк";
        QTest::newRow("leading blank searched") << 0 << " ИВ" << QList<int>{3} << "Найдено 1 строк";
        // The blank leaves out entry 2, "Иванова А.П.", which "ИВАНОВ" alone would find.
        QTest::newRow("trailing blank searched") << 0 << "ИВАНОВ " << QList<int>{1, 4} << "Найдено 2 строк";
        QTest::newRow("blank inside the street") << 2 << "ул. " << QList<int>{10} << "Найдено 1 строк";
        // The value becomes "%ОВ%", so "ОВ" may stand anywhere. That brings in entry 3 despite its
        // leading blank, and ПЕТРОВ and Сидоров, entries 8 and 9.
        QTest::newRow("front wildcard finds inside") << 0 << "%ОВ" << QList<int>{1, 2, 3, 4, 8, 9} << "Найдено 6 строк";
        QTest::newRow("telephone box") << 5 << "6" << QList<int>{3, 9} << "Найдено 2 строк";
    }
    void shouldShowHitsOfAcceptedFilter()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        QFETCH(QString, status);
        TForm1 &form = suite_.Made();
        SearchBoxes(form)[size_t(box)]->setText(text);
        QCOMPARE(form.Label7->Caption(), status);
        QVERIFY(form.DataSource1->Enabled());
        QVERIFY(form.ADOTable1->Filtered());
        QAbstractItemModel *grid = form.DBGrid1->model();
        // Handled apart because the grid still has its one empty row, where an expected list
        // without surnames would have none.
        if (codes.isEmpty()) {
            // Only the empty row under the titles.
            QCOMPARE(grid->rowCount(), 1);
            for (int column = 0; column < grid->columnCount(); ++column)
                QCOMPARE(grid->data(grid->index(0, column)).toString(), QString());
            return;
        }
        QStringList surnames;
        for (int code : codes)
            surnames << kRows[size_t(code - 1)][0];
        // This comparison is not sorted, so it also holds the grid to the order of the entries,
        // which Disagreement does not check.
        QCOMPARE(WindowFixture::ColumnTexts(form.DBGrid1, 0), surnames);
    }

    // Each row gives the boxes filled beforehand, a text that is rejected, the filter built from
    // it, and a text for the same box that is accepted again.
    void shouldHideRowsSilentlyWhenFilterRejected_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("rejected");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("percent inside the surname") << QStringList{} << 0 << "ИВ%АН"
                                                    << "ФАМИЛИЯ like 'ИВ%АН%'"
                                                    << "ИВ";
        QTest::newRow("asterisk inside the street") << QStringList{} << 2 << "УЛ*Л"
                                                    << "УЛИЦА like 'УЛ*Л%'"
                                                    << "УЛ";
        // The text looks like a valid prefix search, but the search adds its own "%", and two
        // signs at the end are one too many.
        QTest::newRow("percent at the end of the text") << QStringList{} << 0 << "ИВ%"
                                                        << "ФАМИЛИЯ like 'ИВ%%'"
                                                        << "ИВ";
        // "%%" becomes "%%%" and is rejected. "%" becomes "%%", a search for nothing at any place,
        // so it is accepted and finds all entries.
        QTest::newRow("two percents alone") << QStringList{} << 5 << "%%"
                                            << "ТЕЛЕФОН like '%%%'"
                                            << "%";
        QTest::newRow("asterisks at both ends of the text") << QStringList{} << 1 << "*ИН*"
                                                            << "ДОЛЖНОСТЬ like '*ИН*%'"
                                                            << "*ИН";
        // Edit1 alone would be accepted; the fault in Edit4 must hide the rows all the same.
        QTest::newRow("one bad box among good ones") << QStringList{"ИВ"} << 3 << "1%2"
                                                     << "ФАМИЛИЯ like 'ИВ%'and ДОМ like '1%2%'"
                                                     << "1";
    }
    void shouldHideRowsSilentlyWhenFilterRejected()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, box);
        QFETCH(QString, rejected);
        QFETCH(QString, filter);
        QFETCH(QString, accepted);
        TForm1 &form = suite_.Made();
        SetTexts(form, texts);
        TEdit *edit = SearchBoxes(form)[size_t(box)];
        edit->setText(rejected);
        // The rejected text stays in the table's Filter although the filter is off, so Filter
        // alone does not tell what is being applied.
        QCOMPARE(form.ADOTable1->Filter(), filter);
        QVERIFY(!form.DataSource1->Enabled());
        QVERIFY(!form.ADOTable1->Filtered());
        QCOMPARE(form.Label7->Caption(), Found(qsizetype(kRows.size())));
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        // No message box may appear: someone halfway through typing a pattern is not to be
        // interrupted.
        QCOMPARE(suite_.Catcher().Texts(), QStringList());

        // A rejection must not last: the next acceptable text brings the rows back without any
        // other step.
        edit->setText(accepted);
        QVERIFY(form.DataSource1->Enabled());
        QVERIFY(form.ADOTable1->Filtered());
        const QString problem = Disagreement(form, fixtureEntries_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void shouldRunOneSearchPerChange_data()
    {
        QTest::addColumn<int>("box");
        for (int b = 0; b < 6; ++b)
            QTest::newRow(qPrintable(QStringLiteral("Edit%1").arg(b + 1))) << b;
    }
    void shouldRunOneSearchPerChange()
    {
        QFETCH(int, box);
        TForm1 &form = suite_.Made();
        // Puts a filter on first, so that the search being counted has one to switch off. The text
        // differs from the one set below, so the Edit1 case is a real change too.
        form.Edit1->setText(QStringLiteral("И"));
        QVERIFY(form.ADOTable1->Filtered());
        // Connected only after the first search, whose signals must not be counted.
        QSignalSpy views(form.ADOTable1, &TADOTable::ViewChanged);
        SearchBoxes(form)[size_t(box)]->setText(QStringLiteral("ИВ"));
        // A search switches the filter off and on again, once.
        QCOMPARE(views.size(), 2);
    }

    void shouldShowClosedTableBoxOnEveryChange_data()
    {
        QTest::addColumn<int>("box");
        for (int b = 0; b < 6; ++b)
            QTest::newRow(qPrintable(QStringLiteral("Edit%1").arg(b + 1))) << b;
    }
    void shouldShowClosedTableBoxOnEveryChange()
    {
        QFETCH(int, box);
        // The database cannot be written out, so the window opens with the table closed.
        QVERIFY(QFile::link(QStringLiteral("elsewhere"), QStringLiteral("`tmp.dll")));
        TForm1 &form = CreatedAndShown();
        QCOMPARE(suite_.Catcher().boxes.size(), 1);
        QVERIFY(!form.ADOTable1->Active());
        // Creation has already shown one box for the failed opening. It is removed so that the
        // list below holds only what the searches show.
        suite_.Catcher().boxes.clear();
        const QString status = form.Label7->Caption();

        TEdit *edit = SearchBoxes(form)[size_t(box)];
        edit->setFocus();
        // The box turns the Latin key into the Russian capital on the same key. The test relies on
        // this in each of the six boxes.
        WindowFixture::Type(edit, QStringLiteral("f"));
        QCOMPARE(edit->Text(), QStringLiteral("А"));
        // One change, one search, one box.
        QCOMPARE(suite_.Catcher().Texts(), QStringList{kClosedTable});
        QCOMPARE(suite_.Catcher().boxes.front().title, QStringLiteral("Vekora 3"));
        QCOMPARE(suite_.Catcher().boxes.front().icon, QMessageBox::Critical);
        // The failed search leaves the number alone, but the rows are still switched on, as the
        // next line expects: their visibility depends on the box having text.
        QCOMPARE(form.Label7->Caption(), status);
        QVERIFY(form.DataSource1->Enabled());

        // Emptying the box is a change as well, so a second message joins the first, and this time
        // the rows are switched off.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(suite_.Catcher().Texts(), QStringList({kClosedTable, kClosedTable}));
        QCOMPARE(form.Label7->Caption(), status);
        QVERIFY(!form.DataSource1->Enabled());
        suite_.Catcher().boxes.clear();
    }

    // The keys are those of a Latin layout and the text is what the box makes of them: "lbh" gives
    // "ДИР". Each key gives one character, so the first i + 1 keys must show the first i + 1
    // characters. Digits and the solidus stay as they are.
    void shouldUpdateHitsOnEveryKeyAndCountAllWhenEmptied_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("surname") << 0 << "rjdfkt"
                                 << "КОВАЛЕ";
        QTest::newRow("position") << 1 << "lbh"
                                  << "ДИР";
        QTest::newRow("street") << 2 << "ek"
                                << "УЛ";
        QTest::newRow("house with a solidus") << 3 << "1/2"
                                              << "1/2";
        QTest::newRow("flat") << 4 << "45"
                              << "45";
        QTest::newRow("telephone") << 5 << "657"
                                   << "657";
    }
    void shouldUpdateHitsOnEveryKeyAndCountAllWhenEmptied()
    {
        QFETCH(int, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        TForm1 &form = CreatedAndShown();
        const QString all = QString::number(realEntries_.size());
        // Before any search the status has its own wording. It changes to "Найдено" with the first
        // key and does not return when the box is emptied.
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Записей в базе ") + all);
        TEdit *edit = SearchBoxes(form)[size_t(box)];
        edit->setFocus();

        for (qsizetype i = 0; i < keys.size(); ++i) {
            WindowFixture::Type(edit, keys.mid(i, 1));
            QCOMPARE(edit->Text(), text.left(i + 1));
            const QString problem = Disagreement(form, realEntries_);
            QVERIFY2(problem.isEmpty(), qPrintable(edit->Text() + QStringLiteral(": ") + problem));
        }
        QVERIFY(form.ADOTable1->RecordCount() > 0);
        // Here i is the number of characters left after the key press, so the last round checks
        // the empty box, where all entries are counted and no rows are shown.
        for (qsizetype i = keys.size() - 1; i >= 0; --i) {
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->Text(), text.left(i));
            const QString problem = Disagreement(form, realEntries_);
            QVERIFY2(problem.isEmpty(), qPrintable(edit->Text() + QStringLiteral(": ") + problem));
        }
        // Emptied: the rows are hidden and all entries counted, in the search's words.
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено ") + all + QStringLiteral(" строк"));
        QVERIFY(!form.DataSource1->Enabled());
        // The filter is on but its text is empty, so it lets everything through; the rows are
        // hidden by the data source alone.
        QVERIFY(form.ADOTable1->Filtered());
        QCOMPARE(form.ADOTable1->Filter(), QString());
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form.DBGrid1->model()->data(form.DBGrid1->model()->index(0, 0)).toString(), QString());
    }

    // A random walk of pasting, typing and clearing over a directory of random
    // values from a small alphabet, so that prefixes meet, wildcards and
    // apostrophes appear, and letter case differs between box and entry.
    void shouldAgreeWithPlainEvaluationOnRandomBoxTexts()
    {
        // The run is repeatable: the seed is fixed unless SEARCH_SEED is set, and a failure
        // message names the seed and the step.
        const quint32 seed =
            qEnvironmentVariableIsSet("SEARCH_SEED") ? quint32(qEnvironmentVariableIntValue("SEARCH_SEED")) : 20050101u;
        QRandomGenerator random(seed);
        // Holds Cyrillic and Latin letters that look alike, "а" and "a", which must not match each
        // other, as well as both cases, a blank, an apostrophe and both wildcards.
        const QString alphabet = QStringLiteral("аАбБёЁяЯaAbB '%*");
        const auto randomText = [&](int maxLength) {
            QString text;
            // bounded() leaves out its upper end, so the + 1 allows lengths from 0 to maxLength.
            // Empty values are wanted too.
            const int length = int(random.bounded(maxLength + 1));
            for (int i = 0; i < length; ++i)
                text += alphabet[random.bounded(int(alphabet.size()))];
            return text;
        };
        std::vector<DirectoryFixture::Row> rows;
        for (int r = 0; r < 400; ++r) {
            DirectoryFixture::Row row;
            // Column 5 is ПРИМЕЧАНИЕ, which no box searches, so it holds a fixed value. The others
            // get up to 4 characters, short enough for random prefixes to hit often.
            for (int c = 0; c < 7; ++c)
                row << (c == 5 ? QStringLiteral("г") : randomText(4));
            rows.push_back(row);
        }
        const QString path = suite_.FilePath(QStringLiteral("random.db"));
        DirectoryFixture::Write(path, rows);
        const std::vector<Entry> entries = ReadEntries(path);
        QCOMPARE(entries.size(), rows.size());

        TForm1 &form = suite_.MadeOver(path);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Checks the grid's model for consistency each time it signals a change, and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(form.DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto boxes = SearchBoxes(form);
        int accepted = 0, rejected = 0, hits = 0;
        for (int step = 0; step < 1500; ++step) {
            const Texts before = BoxTexts(form);
            const int filled =
                int(std::count_if(before.begin(), before.end(), [](const QString &t) { return !t.isEmpty(); }));
            TEdit *box = boxes[random.bounded(6)];
            const int action = int(random.bounded(4));
            // Once three boxes are filled, only clearing is allowed. More conditions at once would
            // leave hardly any entry that meets them all.
            if (filled >= 3 || action == 0) {
                for (TEdit *b : boxes)
                    if (!b->Text().isEmpty() && (filled < 3 || random.bounded(2))) {
                        b->clear();
                        break;
                    }
            } else if (action == 1) {
                box->setFocus();
                // Moves the cursor to the end and drops any selection, so the typed character is
                // added to the text and does not replace it.
                box->end(false);
                WindowFixture::Type(box, alphabet.mid(random.bounded(int(alphabet.size())), 1));
            } else {
                // Set directly, like a paste: the letters are not converted as typed keys are, so
                // Latin text reaches the filter too.
                box->setText(randomText(3));
            }
            const Texts texts = BoxTexts(form);
            if (texts == before)
                continue;  // no change, no search
            const QString problem = Disagreement(form, entries);
            QVERIFY2(
                problem.isEmpty(),
                qPrintable(
                    QStringLiteral("seed %1 step %2 boxes %3: %4").arg(seed).arg(step).arg(Describe(texts), problem)));
            // Worked out again only to count outcomes; the comparison itself is already done.
            const auto expected = Expected(entries, texts);
            expected ? ++accepted : ++rejected;
            // Adds 1 only when some entries were found but not all. With 400 entries, results of 0
            // and 400 do not count, as they say little about the matching.
            hits += expected && !expected->isEmpty() && expected->size() < qsizetype(entries.size());
        }
        // The walk is worth something only if it met every outcome often.
        QVERIFY2(
            accepted > 300 && rejected > 100 && hits > 200,
            qPrintable(
                QStringLiteral("accepted %1, rejected %2, with some hits %3").arg(accepted).arg(rejected).arg(hits)));
    }
};

QTEST_MAIN(SearchTest)
#include "tst_search.moc"

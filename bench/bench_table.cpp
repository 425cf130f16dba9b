// The data layer under load: opening, filtering and counting, and sorting the
// shipped directory and bigger generated ones, with SQLite's own full scan
// beside each filter. A report: it fails only when something goes wrong, not
// when a figure misses its target.
//   bench_table [--huge]   --huge adds a directory of 10,000,000 entries

#include "Harness.h"

#include "TADOTable.h"
#include "support/DirectoryFixture.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

#include <sqlite3.h>

#include <sched.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Bench;
using namespace Qt::Literals::StringLiterals;

namespace {

struct BenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

// Limits for one directory. A field left empty means that the figure is still measured and
// printed, but gets no verdict.
struct Targets {
    std::optional<double> filter = {};       // seconds, one filter and count
    std::optional<double> filterRatio = {};  // SQLite's scan over ours, at least
    std::optional<double> firstSort = {};
    std::optional<double> repeatedSort = {};
};

struct Directory {
    QString path;
    Targets targets;
};

// The targets missed so far, for the summary at the end.
class Verdicts {
public:
    // Returns the text for the verdict cell and notes a miss under `what`. With atLeast the value
    // must reach the limit, otherwise it must not exceed it; a value equal to the limit passes
    // either way. Without a limit the cell is a dash and nothing is noted.
    QString Judge(const std::optional<double> &limit, double value, bool atLeast, const QString &what)
    {
        if (!limit)
            return u"—"_s;
        if (atLeast ? value >= *limit : value <= *limit)
            return u"PASS"_s;
        misses_ << what;
        return u"MISS"_s;
    }
    const QStringList &Misses() const { return misses_; }

private:
    QStringList misses_;
};

// The sample town of `count` entries, made once into the data folder and made
// again when the generator is newer than the file.
QString GeneratedDirectory(qint64 count)
{
    const QString folder = QStringLiteral(BENCH_DATA_DIR);
    const QString generator = QStringLiteral(MKDIRECTORY_PATH);
    const QString path = u"%1/directory-%2.db"_s.arg(folder).arg(count);
    const QFileInfo cached(path);
    // A file as new as the generator or newer is reused. Rebuilding the generator makes its
    // timestamp later and so causes the directory to be made afresh.
    if (cached.exists() && cached.lastModified() >= QFileInfo(generator).lastModified())
        return path;
    if (!QDir().mkpath(folder))
        throw BenchError("cannot make " + folder.toStdString());
    // Qt::endl also flushes, so the message is visible while the generator is still at work.
    Out() << "generating " << Count(count) << " entries into " << path << Qt::endl;
    // Made under another name first, so an interrupted run leaves nothing to reuse.
    const QString partial = path + u".partial"_s;
    // QProcess::execute returns a negative number when the program crashes or cannot be started,
    // so the one test for non-zero below covers those cases too.
    int exitCode = -1;
    const double took = Seconds([&] {
        exitCode = QProcess::execute(generator, {u"--out"_s, partial, u"--count"_s, QString::number(count)});
    });
    if (exitCode != 0)
        throw BenchError("mkdirectory failed for " + path.toStdString());
    // QFile::rename does not overwrite, so the outdated file has to go first.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        throw BenchError("cannot rename " + partial.toStdString());
    Out() << "  made in " << Duration(took) << Qt::endl;
    return path;
}

// The second field of statm is the number of resident pages, taken here as 4096 bytes each: 2560
// pages give 10,485,760 bytes, printed as "10.0 MB". The result is 0 when the file cannot be read.
qint64 ResidentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

QString Megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1) + u" MB"_s; }

// Owns a read-only connection. Statements made on it borrow the handle, so they are to be
// destroyed before it.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw BenchError("sqlite3_open_v2: " + std::string(sqlite3_errmsg(db_)));
        // The whole file mapped: SQLite at its best, reading no page through a system call.
        Execute(u"PRAGMA mmap_size=%1"_s.arg(QFileInfo(path).size() + (1 << 20)));
    }
    ~SqliteDatabase() { sqlite3_close_v2(db_); }
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    sqlite3 *Handle() const { return db_; }
    void Execute(const QString &sql)
    {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw BenchError(sql.toStdString() + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3 *db_ = nullptr;
};

// One counting query, prepared once and run many times, so SQLite's figures contain no parsing of
// the SQL. It keeps the raw handle of the database and must not outlive it.
class SqliteCount {
public:
    SqliteCount(const SqliteDatabase &db, const QString &sql) : db_(db.Handle())
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
            throw BenchError(sql.toStdString() + ": " + sqlite3_errmsg(db_));
    }
    ~SqliteCount() { sqlite3_finalize(stmt_); }
    SqliteCount(const SqliteCount &) = delete;
    SqliteCount &operator=(const SqliteCount &) = delete;

    qint64 Run()
    {
        // After a run the statement still stands on its result row. The reset rewinds it, so that
        // the next step scans the table again; on a statement that has not run yet it does
        // nothing.
        sqlite3_reset(stmt_);
        // A count(*) without grouping yields exactly one row, even when nothing matches, so
        // another result code here is an error.
        if (sqlite3_step(stmt_) != SQLITE_ROW)
            throw BenchError(std::string("sqlite3_step: ") + sqlite3_errmsg(db_));
        return sqlite3_column_int64(stmt_, 0);
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The search boxes in the order the program joins their clauses; a case with k
// prefixes fills the first k boxes.
const QStringList filterColumns = {u"ФАМИЛИЯ"_s, u"ДОЛЖНОСТЬ"_s, u"УЛИЦА"_s, u"ДОМ"_s, u"КВАРТИРА"_s, u"ТЕЛЕФОН"_s};

// Prefixes in the letter case the directory stores them: SQLite's LIKE folds
// no Cyrillic, so only then does it answer the question our filter (typed in
// capitals, compared case-blind) answers.
const std::vector<QStringList> filterCases = {
    {u"К"_s},
    {u"Ку"_s},
    {u"Куз"_s},
    {u"Кузн"_s},
    {u"Кузне"_s},
    {u"Кузнец"_s},
    {u"Ива"_s, u"Д"_s},  // each clause holds for many entries, the two together for none
    {u"О"_s, u"Д"_s},
    {u"О"_s, u"Д"_s, u"ул."_s},
    {u"О"_s, u"Д"_s, u"ул."_s, u"2"_s},
    {u"О"_s, u"Д"_s, u"ул."_s, u"2"_s, u"1"_s},
    {u"О"_s, u"Д"_s, u"ул."_s, u"2"_s, u"1"_s, u"5"_s},
};

// Builds the filter for our table, one clause per prefix, in capitals as typed. {"О", "Д"} gives
// "ФАМИЛИЯ like 'О%'and ДОЛЖНОСТЬ like 'Д%'", with no blank before "and". There must not be more
// prefixes than entries in filterColumns.
QString FilterText(const QStringList &prefixes)
{
    QStringList clauses;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        clauses << u"%1 like '%2%'"_s.arg(filterColumns[i], prefixes[i].toUpper());
    return clauses.join(u"and "_s);
}

// The same question for SQLite, with the prefixes left in their stored case. Column and table
// names stand in double quotes, which mark identifiers in SQL, while the patterns stand in single
// quotes.
QString SqliteText(const QStringList &prefixes)
{
    QStringList clauses;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        clauses << u"\"%1\" LIKE '%2%'"_s.arg(filterColumns[i], prefixes[i]);
    return u"SELECT count(*) FROM \"Общий\" WHERE "_s + clauses.join(u" AND "_s);
}

QString TypedPrefixes(const QStringList &prefixes)
{
    QStringList typed;
    for (const QString &p : prefixes)
        typed << p.toUpper();
    return typed.join(u" · "_s);
}

QString SortText(const QString &column) { return column + u" ASC"_s; }

// Computed during static initialisation from filterColumns. Within one source file objects are
// initialised in the order they are defined, so these two have to stay below it.
const QString broadFilter = FilterText({u"К"_s});
const QString narrowFilter = FilterText({u"Кузнец"_s});

// Opening takes at most as long as SQLite's own full read of the table.
constexpr double kOpenRatio = 1.0;

// The last limit matters for big directories: if a round takes two seconds, measuring stops after
// 8 rounds, when 16 seconds have passed, although 21 were asked for.
const Budget openBudget{.minRuns = 21, .maxRuns = 201, .seconds = 1.0, .maxSeconds = 15.0};
const Budget filterBudget{.minRuns = 101, .maxRuns = 5001, .seconds = 0.3, .maxSeconds = 5.0};
const Budget sqliteBudget{.minRuns = 21, .maxRuns = 1001, .seconds = 0.5, .maxSeconds = 8.0};
// A round of this one opens two tables and sorts each by every column, hence the low minimum of
// runs and the longer time allowed.
const Budget firstSortBudget{.minRuns = 11, .maxRuns = 101, .seconds = 2.0, .maxSeconds = 30.0};
const Budget repeatedSortBudget{.minRuns = 101, .maxRuns = 5001, .seconds = 0.3, .maxSeconds = 5.0};

std::unique_ptr<TADOTable> OpenTable(const QString &path)
{
    auto table = DirectoryFixture::MakeTable(path);
    table->Open();
    return table;
}

QString MedianAndMin(const Stats &s) { return Duration(s.median) + u" ("_s + Duration(s.min) + u")"_s; }

// SQLite's own full read, single-threaded, at its best: a fresh connection
// to the unchanging file without mutexes, every row stepped through and
// every column fetched (texts as text).
double SqliteFullRead(const QString &path)
{
    // The clock covers connecting, preparing, reading and closing, so the figure is that of a
    // whole fresh read and not of the row loop alone.
    return Seconds([&] {
        // In a URI a "?" or "#" would end the path, so such characters are percent-encoded; the
        // slashes are kept. With immutable=1 SQLite takes no locks and does not check the file for
        // changes.
        const QByteArray uri =
            "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr)
            != SQLITE_OK) {
            // sqlite3_open_v2 usually hands out a handle even when it fails, and that handle has
            // to be closed as well. Closing a null one is harmless.
            sqlite3_close_v2(db);
            throw BenchError("sqlite3_open_v2 failed for " + path.toStdString());
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM \"Общий\"", -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            throw BenchError("SELECT * failed");
        }
        const int columns = sqlite3_column_count(stmt);
        // A tally rather than a size: it puts every fetched value to use and shows at the end
        // whether anything was read. From integers just the lowest bit is added, so large or
        // negative values cannot distort it.
        qint64 bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    bytes += sqlite3_column_int64(stmt, c) & 1;
                } else {
                    // The text is fetched before its length, so that the length is that of the
                    // UTF-8 form. A NULL column adds 0 in both lines.
                    bytes += sqlite3_column_text(stmt, c) != nullptr;
                    bytes += sqlite3_column_bytes(stmt, c);
                }
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        if (bytes == 0)
            throw BenchError("SELECT * read nothing");
    });
}

void BenchOpening(const Directory &directory, Verdicts &verdicts)
{
    // Taken before the table exists. The second reading is made while the table is still open, and
    // the inner block then frees it before the timed rounds begin.
    const qint64 before = ResidentBytes();
    qint64 rows = 0, resident = 0;
    {
        const auto table = OpenTable(directory.path);
        rows = table->RecordCount();
        resident = ResidentBytes() - before;
    }
    Out() << "\n== " << Count(rows) << " entries: " << directory.path << " ("
          << Megabytes(QFileInfo(directory.path).size()) << " on disk; the process grew by " << Megabytes(resident)
          << " when it opened)\n\n";

    // In turns within each round, so that both meet the same conditions.
    const std::vector<Stats> open = MeasureRounds(openBudget, 2, [&](std::span<double> timings) {
        // Made outside the clock, so that just Open() is timed. The table is destroyed at the end
        // of the round, after both figures have been taken.
        const auto table = DirectoryFixture::MakeTable(directory.path);
        timings[0] = Seconds([&] { table->Open(); });
        timings[1] = SqliteFullRead(directory.path);
    });
    // Our time over SQLite's, so smaller is better: 8 ms against 10 ms gives 0.80 and meets the
    // limit of 1.00.
    const double ratio = open[0].median / open[1].median;
    TextTable report({u"opening (a fresh table or connection each run)"_s, u"median"_s, u"min"_s, u"runs"_s, u"ratio"_s,
                      u"target"_s, u""_s});
    report.Add({u"TADOTable::Open()"_s, Duration(open[0].median), Duration(open[0].min), QString::number(open[0].runs),
                QString::number(ratio, 'f', 2) + u"×"_s, u"≤ "_s + QString::number(kOpenRatio, 'f', 2) + u"×"_s,
                verdicts.Judge(kOpenRatio, ratio, false, Count(rows) + u": opening, ratio to SQLite's full read"_s)});
    report.Add({u"SQLite: SELECT *, one thread, every column fetched"_s, Duration(open[1].median),
                Duration(open[1].min), QString::number(open[1].runs), u"1.00×"_s, u""_s, u""_s});
    Out() << report.Print() << Qt::flush;
}

// Times each filter case on the unsorted table, in SQLite and on the sorted table, and returns
// whether the three agreed on the number of rows in every case. A missed target does not affect
// the result; it goes to `verdicts`.
bool BenchFilters(const Directory &directory, Verdicts &verdicts)
{
    bool same = true;
    const auto table = OpenTable(directory.path);
    table->SetFiltered(true);
    // Read before a filter text is set; it serves to name the directory in the list of missed
    // targets.
    const qint64 total = table->RecordCount();
    SqliteDatabase sqlite(directory.path);

    // One filter and count; the text alternates with a spelling of the same
    // filter (a trailing blank), so each call parses and scans anew.
    const auto filterAndCount = [&](const QString &text, int &rows) {
        const QString other = text + u' ';
        // Turned before each use, so the warm-up run takes the plain text and the next one the
        // text with the blank. No two neighbouring runs of a case pass the same string.
        bool flip = false;
        return Measure(filterBudget, [&] {
            flip = !flip;
            return Seconds([&] {
                table->SetFilter(flip ? text : other);
                rows = table->RecordCount();
            });
        });
    };

    struct Row {
        int rows = 0;
        qint64 sqliteRows = 0;
        Stats ours, oursSorted, sqlite;
    };
    // Sized in advance, because the second pass over the cases adds its sorted figures to the rows
    // filled by the first.
    std::vector<Row> results(filterCases.size());
    for (size_t i = 0; i < filterCases.size(); ++i) {
        Row &r = results[i];
        r.ours = filterAndCount(FilterText(filterCases[i]), r.rows);
        // Prepared outside the timed lambda and finalised at the end of the iteration, while the
        // connection is still open.
        SqliteCount count(sqlite, SqliteText(filterCases[i]));
        r.sqlite = Measure(sqliteBudget, [&] { return Seconds([&] { r.sqliteRows = count.Run(); }); });
    }
    // The last case's filter is removed before the sort is set. The sort then stays in force for
    // the whole second pass.
    table->SetFilter(QString());
    table->SetSort(SortText(filterColumns[0]));
    for (size_t i = 0; i < filterCases.size(); ++i) {
        int rows = 0;
        results[i].oursSorted = filterAndCount(FilterText(filterCases[i]), rows);
        // The order of the rows must not change how many match, so a different count here makes
        // the whole benchmark fail.
        same = same && rows == results[i].rows;
    }

    const Targets &t = directory.targets;
    // Starting from INT_MAX, these shrink to the smallest number of runs behind any figure in the
    // table, which is what "at least" in the heading promises.
    int oursRuns = INT_MAX, sqliteRuns = INT_MAX;
    for (const Row &r : results) {
        oursRuns = std::min({oursRuns, r.ours.runs, r.oursSorted.runs});
        sqliteRuns = std::min(sqliteRuns, r.sqlite.runs);
    }
    Out()
        << "\nfilter and count: SetFilter(text) then RecordCount(), median (min) of at least " << oursRuns
        << " runs;\n  SQLite: the same question, a prepared SELECT count(*) (a full scan of the mapped file), at least "
        << sqliteRuns << " runs\n"
        << "  clauses join the boxes " << filterColumns.join(u", "_s) << " in that order, e.g.\n  "
        << FilterText(filterCases.back()) << "\n  " << SqliteText(filterCases.back()) << "\n\n";
    TextTable report({u"prefixes typed"_s, u"clauses"_s, u"rows"_s, u"ours"_s, u"ours, sorted by ФАМИЛИЯ"_s,
                      u"SQLite"_s, u"SQLite/ours"_s, t.filter ? u"≤ "_s + Duration(*t.filter) : u"time"_s,
                      t.filterRatio ? u"≥ "_s + Ratio(*t.filterRatio) : u"ratio"_s});
    for (size_t i = 0; i < filterCases.size(); ++i) {
        const Row &r = results[i];
        // SQLite's time over ours, the reverse of the ratio used for opening, so larger is better:
        // 12 ms against 0.2 ms gives 60, which meets a limit of 50.
        const double ratio = r.sqlite.median / r.ours.median;
        const QString name = Count(total) + u": filter "_s + TypedPrefixes(filterCases[i]);
        QString rows = Count(r.rows);
        // A difference from SQLite is marked in the row itself, and the loop goes on so that the
        // full table is still printed.
        if (r.rows != r.sqliteRows) {
            rows += u" (SQLite "_s + Count(r.sqliteRows) + u"!)"_s;
            same = false;
        }
        // Each row is judged twice, for its time and for its ratio, so one case can add two
        // entries to the misses. The sorted figure is printed without a verdict.
        report.Add({TypedPrefixes(filterCases[i]), QString::number(filterCases[i].size()), rows, MedianAndMin(r.ours),
                    MedianAndMin(r.oursSorted), MedianAndMin(r.sqlite), Ratio(ratio),
                    verdicts.Judge(t.filter, r.ours.median, false, name + u" time"_s),
                    verdicts.Judge(t.filterRatio, ratio, true, name + u" ratio to SQLite"_s)});
    }
    Out() << report.Print() << Qt::flush;
    if (!same)
        Out() << "  the table and SQLite (or the sorted and unsorted table) disagree on a count: see '!' above\n";
    return same;
}

// Measures two different costs: setting a sort for the first time on a fresh table, without and
// with a filter, and then switching between two sorts that have been used before.
void BenchSorts(const Directory &directory, Verdicts &verdicts)
{
    // Each round opens fresh tables: the first sort by a column builds its order.
    const size_t columns = filterColumns.size();
    qint64 entries = 0;
    // The timings come in two halves, first the columns without a filter, then the same columns
    // under broadFilter. УЛИЦА, at index 2 of six columns, has its figures in slots 2 and 8.
    const std::vector<Stats> first = MeasureRounds(firstSortBudget, 2 * columns, [&](std::span<double> timings) {
        {
            // The inner block destroys this table before the second one is opened, so two copies
            // of a large directory are not held at once.
            const auto table = OpenTable(directory.path);
            entries = table->RecordCount();
            for (size_t c = 0; c < columns; ++c)
                timings[c] = Seconds([&] { table->SetSort(SortText(filterColumns[c])); });
        }
        const auto table = OpenTable(directory.path);
        // The filter is in force before the first sort and is set outside the clock, so the second
        // half times SetSort() alone.
        table->SetFiltered(true);
        table->SetFilter(broadFilter);
        for (size_t c = 0; c < columns; ++c)
            timings[columns + c] = Seconds([&] { table->SetSort(SortText(filterColumns[c])); });
    });
    Out() << "\nfirst sort: SetSort(\"column ASC\") on a freshly opened table, median (min) of " << first[0].runs
          << " rounds\n\n";
    const Targets &t = directory.targets;
    TextTable firstReport(
        {u"column"_s, u"no filter"_s, broadFilter, t.firstSort ? u"≤ "_s + Duration(*t.firstSort) : u"target"_s});
    for (size_t c = 0; c < columns; ++c) {
        // One verdict covers both figures of a column, so the slower of the two has to meet the
        // limit.
        const double slower = std::max(first[c].median, first[columns + c].median);
        firstReport.Add(
            {filterColumns[c], MedianAndMin(first[c]), MedianAndMin(first[columns + c]),
             verdicts.Judge(t.firstSort, slower, false, Count(entries) + u": first sort by "_s + filterColumns[c])});
    }
    Out() << firstReport.Print() << Qt::flush;

    const auto table = OpenTable(directory.path);
    const QString a = SortText(filterColumns[0]), b = SortText(filterColumns[2]);
    // Both sorts are set once, untimed, so that the loop below measures a change between known
    // orders. This leaves b in force, which makes a, the first sort of the loop, a real change.
    table->SetSort(a);
    table->SetSort(b);
    TextTable repeated({u"filter in force"_s, u"rows"_s, u"median"_s, u"min"_s, u"runs"_s,
                        t.repeatedSort ? u"≤ "_s + Duration(*t.repeatedSort) : u"target"_s});
    for (const QString &filter : {QString(), broadFilter, narrowFilter}) {
        // The empty string stands for the case without a filter, for which filtering is also
        // switched off.
        table->SetFiltered(!filter.isEmpty());
        table->SetFilter(filter);
        bool flip = false;
        const Stats s = Measure(repeatedSortBudget, [&] {
            // Alternates the two sorts so that each timed call asks for a different order from the
            // last. When the next filter begins, a may still be in force from the previous one;
            // the uncounted warm-up run absorbs that.
            flip = !flip;
            return Seconds([&] { table->SetSort(flip ? a : b); });
        });
        const QString name = filter.isEmpty() ? u"none"_s : filter;
        repeated.Add({name, Count(table->RecordCount()), Duration(s.median), Duration(s.min), QString::number(s.runs),
                      verdicts.Judge(t.repeatedSort, s.median, false,
                                     Count(table->RecordCount()) + u": repeated sort, filter "_s + name)});
    }
    Out() << "\nrepeated sort: switching between " << a << " and " << b << ", both already built\n\n"
          << repeated.Print() << Qt::flush;
}

// Names the CPUs the process may run on, since that affects how steady the figures are. Up to four
// are listed, as in "CPU 2,3"; from five on the text gives their number and a hint about pinning.
// The 0 passed to sched_getaffinity means the caller itself.
QString Affinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return u"unknown"_s;
    QStringList cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            cpus << QString::number(c);
    return cpus.size() > 4 ? u"%1 CPUs (not pinned: taskset -c N gives steadier figures)"_s.arg(cpus.size())
                           : u"CPU "_s + cpus.join(u',');
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool huge = false;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == u"--huge") {
            huge = true;
        } else if (argument == u"--help") {
            Out() << "usage: bench_table [--huge]\n  --huge  also a directory of 10,000,000 entries\n";
            return 0;
        } else {
            // `./dev bench` hands every benchmark the same arguments: another one's are not an error.
            QTextStream(stderr) << "bench_table: ignoring '" << argument << "'\n";
        }
    }
    try {
        Out() << "data layer benchmark (" << BENCH_BUILD_TYPE << " build, " << Affinity() << ")\n";
        // Building this list may already run the generator for the million entries, so any waiting
        // for that falls before the first measurement. The generated directories have a limit for
        // the filter time alone; their sorts and ratios show a dash.
        std::vector<Directory> directories = {
            {QStringLiteral(VEKORA_DIRECTORY_DB),
             {.filter = 0.1e-3, .filterRatio = 50, .firstSort = 10e-3, .repeatedSort = 1e-3}},
            {GeneratedDirectory(1'000'000), {.filter = 2e-3}},
        };
        if (huge)
            directories.push_back({GeneratedDirectory(10'000'000), {.filter = 16e-3}});
        Verdicts verdicts;
        bool agreed = true;
        for (const Directory &directory : directories) {
            BenchOpening(directory, verdicts);
            // The call stands to the left of &&, so the filters of a later directory are still
            // measured after an earlier one has disagreed.
            agreed = BenchFilters(directory, verdicts) && agreed;
            BenchSorts(directory, verdicts);
        }
        const QStringList &misses = verdicts.Misses();
        Out() << "\ntargets missed: " << (misses.isEmpty() ? u"none"_s : QString::number(misses.size())) << '\n';
        for (const QString &miss : misses)
            Out() << "  " << miss << '\n';
        Out() << Qt::flush;
        // Missed targets have been listed above and leave the exit code at 0; a disagreement about
        // a count turns it into 1.
        return agreed ? 0 : 1;
    } catch (const Exception &e) {
        QTextStream(stderr) << "bench_table: " << e.Message() << '\n';
    } catch (const std::exception &e) {
        QTextStream(stderr) << "bench_table: " << e.what() << '\n';
    }
    return 1;
}

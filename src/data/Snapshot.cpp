#include "Snapshot.h"

#include "Exceptions.h"
#include "WorkerThreads.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <barrier>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

std::u16string_view view(const QString &s) { return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())}; }

QString quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

[[noreturn]] void failSql(sqlite3 *db) { throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db))); }

[[noreturn]] void failTooLarge() { throw EDatabaseError(QStringLiteral("The table's texts are too large")); }
[[noreturn]] void failTooManyRows() { throw EDatabaseError(QStringLiteral("The table has too many rows")); }

// Rows whose number lies in [lo, lo + width): the compare is unsigned, so one
// subtraction tests both ends.
void collectRange(const uint32_t *ids, uint32_t n, uint32_t lo, uint32_t width, std::vector<uint32_t> &out)
{
    uint32_t r = 0;
#ifdef __SSE2__
    const __m128i bias = _mm_set1_epi32(int(0x80000000u));
    const __m128i vlo = _mm_set1_epi32(int(lo));
    const __m128i vwidth = _mm_xor_si128(_mm_set1_epi32(int(width)), bias);
    for (; r + 16 <= n; r += 16) {
        int mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ids + r + 4 * k));
            const __m128i d = _mm_xor_si128(_mm_sub_epi32(v, vlo), bias);
            mask |= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(d, vwidth))) << (4 * k);
        }
        while (mask) {
            out.push_back(r + uint32_t(__builtin_ctz(unsigned(mask))));
            mask &= mask - 1;
        }
    }
#endif
    for (; r < n; ++r)
        if (ids[r] - lo < width)
            out.push_back(r);
}

// A vector that leaves its new elements unwritten on resize: a big column is
// then first touched by the threads that fill it, in parallel.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T> using Array = std::vector<T, UninitialisedAllocator<T>>;

template <typename Text> std::u16string_view slice(const Text &text, const std::vector<uint32_t> &starts, uint32_t n)
{
    return std::u16string_view(text.data() + starts[n], starts[n + 1] - starts[n]);
}

// A statement, or none when the text does not prepare.
SqliteStatement prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    SqliteStatement owned(stmt);
    if (rc != SQLITE_OK)
        owned.reset();
    return owned;
}

// Collects the failures of work done at once, each with a number telling
// where it stands in the work, and throws the one of the lowest number: the
// one that doing the work in turn would have met first.
class Failures {
public:
    bool any() const { return any_.load(std::memory_order_relaxed); }
    void add(uint64_t place)
    {
        const std::lock_guard lock(mutex_);
        if (place < place_) {
            place_ = place;
            failure_ = std::current_exception();
        }
        any_ = true;
    }
    void throwFirst() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    std::atomic<bool> any_{false};
    std::mutex mutex_;
    uint64_t place_ = UINT64_MAX;
    std::exception_ptr failure_;
};

// A few threads that do a piece of work in steps, all of them taking part in
// every step: each step begins once every worker has finished the one before.
// Within a step the workers take numbered tasks as they come for them. After
// a failure no task starts, and the first failure (by step, then task) is
// thrown once all have ended.
class Team {
public:
    explicit Team(unsigned workers) : steps_(std::ptrdiff_t(workers), NextStep{this}) {}

    // Runs body(team, worker) on up to `threads` threads, worker 0 on the
    // calling one; on fewer when the system gives no more. body must not throw
    // and must call wait() (also through alone()) as often on every worker.
    template <typename Body> static void run(unsigned threads, Body &&body)
    {
        std::optional<Team> team;
        WorkerThreads::run(
            threads, [&](unsigned workers) { team.emplace(workers); }, [&](unsigned worker) { body(*team, worker); });
        team->failures_.throwFirst();
    }

    // Runs task(i) for the step's tasks not yet taken, i from 0 to count.
    template <typename Task> void take(size_t count, Task &&task)
    {
        for (size_t i; !failed() && (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;)
            guard(i, [&] { task(i); });
    }
    // Ends the worker's step.
    void wait() { steps_.arrive_and_wait(); }
    // Worker 0 runs fn while the others wait; a step of its own.
    template <typename Fn> void alone(unsigned worker, Fn &&fn)
    {
        if (worker == 0 && !failed())
            guard(0, fn);
        wait();
    }
    bool failed() const { return failures_.any(); }
    template <typename Fn> void guard(size_t task, Fn &&fn)
    {
        try {
            fn();
        } catch (...) {
            failures_.add(uint64_t(step_) << 40 | task);
        }
    }

private:
    struct NextStep {
        Team *team;
        void operator()() noexcept
        {
            team->next_.store(0, std::memory_order_relaxed);
            ++team->step_;
        }
    };
    std::barrier<NextStep> steps_;
    std::atomic<size_t> next_{0};
    size_t step_ = 0;
    Failures failures_;
};

// The first eight folded units, packed so that comparing the pairs compares
// them in order; only equal heads need the whole texts.
std::pair<uint64_t, uint64_t> head(std::u16string_view folded)
{
    uint64_t head[2] = {0, 0};
    for (size_t k = 0; k < 8; ++k)
        head[k / 4] = head[k / 4] << 16 | (k < folded.size() ? folded[k] : 0);
    return {head[0], head[1]};
}

// A hash of a text from whole words of it, multiplied and folded.
uint64_t hashOf(std::string_view text)
{
    const size_t n = text.size();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto mix = [](uint64_t x, uint64_t y) {
        const unsigned __int128 m = (unsigned __int128)x * y;
        return uint64_t(m) ^ uint64_t(m >> 64);
    };
    if (n > 16) {
        uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            uint64_t x, y;
            std::memcpy(&x, p + i, 8);
            std::memcpy(&y, p + i + 8, 8);
            h = mix(x ^ 0x2d358dccaa6c78a5ull ^ h, y ^ 0x8bb84b93962eacc9ull);
        }
        uint64_t x, y;
        std::memcpy(&x, p + n - 16, 8);
        std::memcpy(&y, p + n - 8, 8);
        return mix(x ^ 0x2d358dccaa6c78a5ull ^ h, y ^ 0x8bb84b93962eacc9ull);
    }
    uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    } else if (n > 0) {
        a = uint64_t(p[0]) << 16 | uint64_t(p[n / 2]) << 8 | p[n - 1];
    }
    return mix(a ^ 0x2d358dccaa6c78a5ull, b ^ 0x8bb84b93962eacc9ull ^ n);
}

// Folds UTF-8 made of ASCII and the Cyrillic letters U+0400..U+045F without
// making a QString, as QString::toCaseFolded() folds it: the capitals A..Z,
// U+0400..U+040F and U+0410..U+042F become their small letters. Writes at
// most text.size() units and returns how many; -1 for any other text.
ptrdiff_t foldPlain(std::string_view text, char16_t *out)
{
    char16_t *const start = out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = uint8_t(text[i]);
        char16_t unit;
        if (c < 0x80) {
            *out++ = char16_t(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            continue;
        }
        if ((c != 0xD0 && c != 0xD1) || i + 1 == text.size() || (uint8_t(text[i + 1]) & 0xC0) != 0x80)
            return -1;
        unit = char16_t(((c & 0x1F) << 6) | (uint8_t(text[++i]) & 0x3F));
        if (unit > 0x045F)
            return -1;
        if (unit <= 0x040F)
            unit += 0x50;
        else if (unit <= 0x042F)
            unit += 0x20;
        *out++ = unit;
    }
    return out - start;
}

// Texts in UTF-16 with a number each, sorted by SortTexts.
struct NumberedText {
    const char16_t *units;
    uint32_t size;
    uint32_t number;
    // The unit at depth, one above its value, and 0 past the end: a text sorts before its extensions.
    int unitAt(size_t depth) const { return depth < size ? int(units[depth]) + 1 : 0; }
    std::u16string_view from(size_t depth) const
    {
        const size_t skip = std::min<size_t>(depth, size);
        return {units + skip, size - skip};
    }
};

// Sorts texts in the order of their units, all equal before `depth`: a
// three-way radix quicksort, quick on texts that begin alike (surnames and
// their initials). Runs of equal texts go to tie(first, count) to be put in
// order by something else.
template <typename Tie> void sortTexts(NumberedText *a, size_t n, size_t depth, Tie &&tie, int levels = 0)
{
    while (n > 1) {
        if (n < 16 || levels > 48) {
            std::sort(a, a + n,
                      [&](const NumberedText &x, const NumberedText &y) { return x.from(depth) < y.from(depth); });
            for (size_t i = 0; i < n;) {
                size_t j = i + 1;
                while (j < n && a[j].from(depth) == a[i].from(depth))
                    ++j;
                if (j - i > 1)
                    tie(a + i, j - i);
                i = j;
            }
            return;
        }
        const int x = a[0].unitAt(depth), y = a[n / 2].unitAt(depth), z = a[n - 1].unitAt(depth);
        const int pivot = std::max(std::min(x, y), std::min(std::max(x, y), z));
        size_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            const int unit = a[i].unitAt(depth);
            if (unit < pivot)
                std::swap(a[lt++], a[i++]);
            else if (unit > pivot)
                std::swap(a[i], a[--gt]);
            else
                ++i;
        }
        sortTexts(a, lt, depth, tie, levels + 1);
        sortTexts(a + gt, n - gt, depth, tie, levels + 1);
        a += lt;
        n = gt - lt;
        if (pivot == 0) {
            if (n > 1)
                tie(a, n);
            return;
        }
        ++depth;
        ++levels;
    }
}

// The distinct texts of one column that one reader met, numbered as they
// came: their bytes in one arena, found again through an open-addressing
// table. prepare() then folds them and puts them in order, ready to be
// merged with the other readers' into the column: a value's place is its
// position in that order.
struct Dictionary {
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::string arena;
    std::vector<uint32_t> starts{0};  // per number, where its bytes begin; one more at the end
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> buckets = std::vector<uint32_t>(64, kEmpty);
    std::vector<uint32_t> rows;  // per number, how many rows hold it

    std::u16string folded;  // per number
    std::vector<uint32_t> foldedStarts;
    std::vector<std::pair<uint64_t, uint64_t>> heads;  // per place
    std::vector<uint32_t> numberAt, rowsAt;            // per place
    std::vector<uint32_t> place;                       // per number

    uint32_t valueCount() const { return uint32_t(starts.size() - 1); }
    std::string_view utf8Of(uint32_t n) const
    {
        return std::string_view(arena).substr(starts[n], starts[n + 1] - starts[n]);
    }
    std::u16string_view foldedOf(uint32_t n) const { return slice(folded, foldedStarts, n); }
    std::u16string_view foldedAt(uint32_t i) const { return foldedOf(numberAt[i]); }

    uint32_t add(std::string_view utf8)
    {
        const uint64_t hash = hashOf(utf8);
        const size_t mask = buckets.size() - 1;
        size_t slot = hash & mask;
        for (uint32_t n; (n = buckets[slot]) != kEmpty; slot = (slot + 1) & mask) {
            if (hashes[n] == hash && utf8Of(n) == utf8) {
                ++rows[n];
                return n;
            }
        }
        const uint32_t number = valueCount();
        arena.append(utf8);
        if (arena.size() > 0xFFFFFFFFu)
            failTooLarge();
        starts.push_back(uint32_t(arena.size()));
        hashes.push_back(hash);
        rows.push_back(1);
        buckets[slot] = number;
        if (size_t(valueCount()) * 2 > buckets.size())
            grow();
        return number;
    }

    void grow()
    {
        buckets.assign(buckets.size() * 2, kEmpty);
        const size_t mask = buckets.size() - 1;
        for (uint32_t number = 0; number < valueCount(); ++number) {
            size_t slot = hashes[number] & mask;
            while (buckets[slot] != kEmpty)
                slot = (slot + 1) & mask;
            buckets[slot] = number;
        }
    }

    void prepare()
    {
        const uint32_t count = valueCount();
        std::vector<uint64_t>().swap(hashes);
        std::vector<uint32_t>().swap(buckets);
        folded.reserve(arena.size());
        foldedStarts.reserve(size_t(count) + 1);
        foldedStarts.assign(1, 0);
        for (uint32_t n = 0; n < count; ++n) {
            const std::string_view text = utf8Of(n);
            const size_t at = folded.size();
            folded.resize(at + text.size());
            const ptrdiff_t units = foldPlain(text, folded.data() + at);
            if (units >= 0) {
                folded.resize(at + size_t(units));
            } else {
                folded.resize(at);
                folded += view(QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded());
            }
            if (folded.size() > 0xFFFFFFFFu)
                failTooLarge();
            foldedStarts.push_back(uint32_t(folded.size()));
        }
        std::vector<NumberedText> order(count);
        for (uint32_t n = 0; n < count; ++n)
            order[n] = {folded.data() + foldedStarts[n], foldedStarts[n + 1] - foldedStarts[n], n};
        // Equal folded texts in the order of the texts themselves.
        sortTexts(order.data(), count, 0, [&](NumberedText *first, size_t n) {
            std::sort(first, first + n, [&](const NumberedText &a, const NumberedText &b) {
                return compareNumbers(*this, a.number, *this, b.number) < 0;
            });
        });
        heads.resize(count);
        numberAt.resize(count);
        rowsAt.resize(count);
        place.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            heads[i] = head(foldedOf(order[i].number));
            numberAt[i] = order[i].number;
            rowsAt[i] = rows[order[i].number];
            place[order[i].number] = i;
        }
        std::vector<uint32_t>().swap(rows);
    }

    // By folded text first, then by the text itself.
    [[gnu::noinline]] static int compareNumbers(const Dictionary &a, uint32_t m, const Dictionary &b, uint32_t n)
    {
        if (const int c = a.foldedOf(m).compare(b.foldedOf(n)))
            return c;
        const std::string_view x = a.utf8Of(m), y = b.utf8Of(n);
        if (x == y)
            return 0;
        const QString u = QString::fromUtf8(x.data(), qsizetype(x.size())),
                      v = QString::fromUtf8(y.data(), qsizetype(y.size()));
        return view(u).compare(view(v));
    }
    static int compareTexts(const Dictionary &a, uint32_t i, const Dictionary &b, uint32_t j)
    {
        return compareNumbers(a, a.numberAt[i], b, b.numberAt[j]);
    }
    static bool less(const Dictionary &a, uint32_t i, const Dictionary &b, uint32_t j)
    {
        return a.heads[i] != b.heads[j] ? a.heads[i] < b.heads[j] : compareTexts(a, i, b, j) < 0;
    }
};

// What one range of rows gave, kept until it is copied into the columns.
struct Chunk {
    unsigned reader = 0;
    uint32_t rows = 0;
    std::vector<std::vector<uint32_t>> ids;     // per text column: the reader's value numbers
    std::vector<std::vector<int64_t>> numbers;  // per integer column
    std::vector<std::vector<uint8_t>> isNull;   // per integer column; empty while no value is null
};

// How a table that may be read in ranges is cut: the name its rowid answers
// to, the rowids' span, the readers and the ranges.
struct Split {
    QString rowid;
    int64_t first = 0, last = 0;
    unsigned readers = 1;
    size_t ranges = 1;

    std::pair<int64_t, int64_t> range(size_t k) const
    {
        const unsigned __int128 span = (unsigned __int128)(uint64_t(last) - uint64_t(first)) + 1;
        const auto start = [&](size_t i) { return int64_t(uint64_t(first) + uint64_t(span * i / ranges)); };
        return {start(k), k + 1 == ranges ? last : start(k + 1) - 1};
    }
};

}  // namespace

struct Snapshot::Column {
    Kind kind = Kind::Text;

    // Integer columns.
    Array<int64_t> numbers;
    std::vector<uint8_t> isNull;

    // Text columns: the value number of each row, and per number its text (as
    // read, in UTF-8), its folded text and the running count of rows.
    Array<uint32_t> ids;
    Array<char> values;
    std::vector<uint32_t> valueStarts{0};
    Array<char16_t> folded;
    std::vector<uint32_t> foldedStarts{0};
    std::vector<uint32_t> rowsBefore;

    // The sort order, made at the first sort by this column.
    bool sorted = false;
    std::vector<uint32_t> sortedRows;
    std::vector<uint32_t> sortedPositions;

    uint32_t valueCount() const { return uint32_t(valueStarts.size() - 1); }
    QString value(uint32_t id) const
    {
        return QString::fromUtf8(values.data() + valueStarts[id], qsizetype(valueStarts[id + 1] - valueStarts[id]));
    }
    std::u16string_view foldedOf(uint32_t id) const { return slice(folded, foldedStarts, id); }
    QString text(uint32_t row) const
    {
        if (kind == Kind::Text)
            return value(ids[row]);
        return (!isNull.empty() && isNull[row]) ? QString() : QString::number(numbers[row]);
    }

    // The first value number for which pred is false, values being in folded order.
    template <typename Pred> uint32_t partitionPoint(Pred pred) const
    {
        uint32_t lo = 0, hi = valueCount();
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (pred(foldedOf(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

namespace {

QByteArray columnUtf8(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QByteArray(text, text ? sqlite3_column_bytes(stmt, column) : 0);
}

// How the table can be read in rowid ranges that, one after the other, give
// its rows in the order that the plain query gives them; none when it
// cannot (a view, a table without rowid, a query answered from an index) or
// is too small to be worth it.
std::optional<Split> planSplit(sqlite3 *db, const QString &table, const QByteArray &plainSql)
{
    constexpr uint64_t kRowsPerReader = 4096, kRowsPerRange = 1024;
    const unsigned budget = WorkerThreads::budget();
    if (budget < 2)
        return std::nullopt;
    const QByteArray name = table.toUtf8();
    const auto bindName = [&](const SqliteStatement &stmt) {
        sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
    };

    const SqliteStatement kind = prepare(db, "SELECT type, wr FROM pragma_table_list(?1) WHERE schema = 'main'");
    if (!kind)
        return std::nullopt;
    bindName(kind);
    if (sqlite3_step(kind.get()) != SQLITE_ROW || columnUtf8(kind.get(), 0) != "table"
        || sqlite3_column_int(kind.get(), 1) != 0)
        return std::nullopt;

    Split split;
    const SqliteStatement names = prepare(db, "SELECT name FROM pragma_table_xinfo(?1)");
    if (!names)
        return std::nullopt;
    bindName(names);
    QStringList taken;
    while (sqlite3_step(names.get()) == SQLITE_ROW)
        taken << QString::fromUtf8(columnUtf8(names.get(), 0));
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        if (!taken.contains(QLatin1String(alias), Qt::CaseInsensitive)) {
            split.rowid = QLatin1String(alias);
            break;
        }
    }
    if (split.rowid.isEmpty())
        return std::nullopt;

    const SqliteStatement plan = prepare(db, "EXPLAIN QUERY PLAN " + plainSql);
    if (!plan || sqlite3_step(plan.get()) != SQLITE_ROW)
        return std::nullopt;
    const QByteArray detail = columnUtf8(plan.get(), 3);
    if (!detail.startsWith("SCAN ") || detail.contains(" USING ") || sqlite3_step(plan.get()) != SQLITE_DONE)
        return std::nullopt;

    // Each in its own query, so that each is one step down the tree.
    const SqliteStatement span = prepare(db, QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)")
                                                 .arg(split.rowid, quoted(table))
                                                 .toUtf8());
    if (!span || sqlite3_step(span.get()) != SQLITE_ROW || sqlite3_column_type(span.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    split.first = sqlite3_column_int64(span.get(), 0);
    split.last = sqlite3_column_int64(span.get(), 1);
    const uint64_t width = uint64_t(split.last) - uint64_t(split.first);
    const uint64_t rows = width == UINT64_MAX ? width : width + 1;
    split.readers = unsigned(std::min<uint64_t>(budget, rows / kRowsPerReader));
    if (split.readers < 2)
        return std::nullopt;
    split.ranges = size_t(std::min<uint64_t>(uint64_t(split.readers) * 4, rows / kRowsPerRange));
    return split;
}

// Reads the rows that stmt gives into chunk, the texts into the reader's dictionaries.
void readRows(sqlite3 *db, sqlite3_stmt *stmt, const std::vector<Snapshot::ColumnSpec> &columns,
              std::vector<Dictionary> &dictionaries, Chunk &chunk, size_t expected)
{
    const size_t n = columns.size();
    chunk.ids.resize(n);
    chunk.numbers.resize(n);
    chunk.isNull.resize(n);
    for (size_t c = 0; c < n; ++c) {
        if (columns[c].kind == Snapshot::Kind::Integer)
            chunk.numbers[c].reserve(expected);
        else
            chunk.ids[c].reserve(expected);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (size_t c = 0; c < n; ++c) {
            // The column's value itself, read through the calls for values: the
            // same conversions as the column calls', without their checks for
            // another thread, which no connection here has.
            sqlite3_value *value = sqlite3_column_value(stmt, int(c));
            if (columns[c].kind == Snapshot::Kind::Integer) {
                const bool null = sqlite3_value_type(value) == SQLITE_NULL;
                std::vector<uint8_t> &nulls = chunk.isNull[c];
                if (null && nulls.empty())
                    nulls.resize(chunk.numbers[c].size(), 0);
                if (!nulls.empty())
                    nulls.push_back(null);
                chunk.numbers[c].push_back(sqlite3_value_int64(value));
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                chunk.ids[c].push_back(dictionaries[c].add(
                    text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view()));
            }
        }
        if (++chunk.rows == 0xFFFFFFFFu)
            failTooManyRows();
    }
    if (rc != SQLITE_DONE)
        failSql(db);
}

// The values of one text column, merged from the readers' dictionaries in
// parts that are merged at once: each part holds the values from one
// splitter up to the next, which fall in the same part in every dictionary.
struct ColumnMerge {
    struct Part {
        std::vector<std::pair<unsigned, uint32_t>> values;    // reader and place, one per value of the part
        std::vector<uint32_t> rows;                           // per value of the part
        std::vector<std::pair<uint32_t, uint32_t>> segments;  // per reader, the stretch of its values
        size_t bytes = 0, foldedUnits = 0;                    // the length of the part's texts
        uint32_t first = 0;                                   // the number of its first value in the column
        size_t bytesBefore = 0, foldedUnitsBefore = 0;        // the column's text before it
        uint64_t rowsBefore = 0;
    };
    static constexpr size_t kValuesPerPart = 2048;

    std::vector<const Dictionary *> inputs;      // per reader, or none
    std::vector<std::vector<uint32_t>> finalAt;  // per reader and place, the value's number in the column
    const Dictionary *reference = nullptr;       // whose values give the splitters
    std::vector<Part> parts;

    uint32_t final(unsigned reader, uint32_t number) const { return finalAt[reader][inputs[reader]->place[number]]; }

    void plan(unsigned threads)
    {
        size_t total = 0;
        finalAt.resize(inputs.size());
        for (size_t r = 0; r < inputs.size(); ++r) {
            if (!inputs[r] || inputs[r]->valueCount() == 0) {
                inputs[r] = nullptr;
                continue;
            }
            finalAt[r].resize(inputs[r]->valueCount());
            total += inputs[r]->valueCount();
            if (!reference || inputs[r]->valueCount() > reference->valueCount())
                reference = inputs[r];
        }
        const size_t most = reference ? std::min<size_t>(size_t(threads) * 2, reference->valueCount()) : 1;
        parts.resize(std::clamp<size_t>(total / kValuesPerPart, 1, most));
    }

    // Where the part begins among a reader's values: at the first not before its splitter.
    uint32_t boundary(size_t p, const Dictionary &d) const
    {
        if (p == 0)
            return 0;
        if (p == parts.size())
            return d.valueCount();
        const uint32_t splitter = uint32_t(reference->valueCount() * p / parts.size());
        uint32_t lo = 0, hi = d.valueCount();
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (Dictionary::less(d, mid, *reference, splitter))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    void mergePart(size_t p)
    {
        struct Cursor {
            const Dictionary *dictionary;
            unsigned reader;
            uint32_t at, end;
        };
        Part &part = parts[p];
        part.segments.assign(inputs.size(), {0, 0});
        std::vector<Cursor> cursors;
        for (unsigned r = 0; r < inputs.size(); ++r) {
            if (!inputs[r])
                continue;
            const uint32_t from = boundary(p, *inputs[r]), to = boundary(p + 1, *inputs[r]);
            part.segments[r] = {from, to};
            if (from < to)
                cursors.push_back({inputs[r], r, from, to});
        }
        // Few readers: the least of their next values is found by looking at
        // each, and every reader holding it moves on at once.
        std::vector<size_t> same;
        while (cursors.size() > 1) {
            auto head = cursors[0].dictionary->heads[cursors[0].at];
            for (size_t i = 1; i < cursors.size(); ++i)
                head = std::min(head, cursors[i].dictionary->heads[cursors[i].at]);
            same.clear();
            for (size_t i = 0; i < cursors.size(); ++i) {
                const Cursor &c = cursors[i];
                if (c.dictionary->heads[c.at] != head)
                    continue;
                const int order = same.empty()
                                      ? -1
                                      : Dictionary::compareTexts(*c.dictionary, c.at, *cursors[same[0]].dictionary,
                                                                 cursors[same[0]].at);
                if (order < 0)
                    same.clear();
                if (order <= 0)
                    same.push_back(i);
            }
            const Cursor &least = cursors[same[0]];
            part.values.emplace_back(least.reader, least.at);
            part.bytes += least.dictionary->utf8Of(least.dictionary->numberAt[least.at]).size();
            part.foldedUnits += least.dictionary->foldedAt(least.at).size();
            uint32_t rows = 0;
            for (const size_t i : same) {
                Cursor &c = cursors[i];
                rows += c.dictionary->rowsAt[c.at];
                finalAt[c.reader][c.at] = uint32_t(part.values.size() - 1);
                ++c.at;
            }
            part.rows.push_back(rows);
            std::erase_if(cursors, [](const Cursor &c) { return c.at == c.end; });
        }
        // The last reader's values follow as they are.
        for (Cursor &c : cursors) {
            for (; c.at < c.end; ++c.at) {
                part.values.emplace_back(c.reader, c.at);
                part.rows.push_back(c.dictionary->rowsAt[c.at]);
                part.bytes += c.dictionary->utf8Of(c.dictionary->numberAt[c.at]).size();
                part.foldedUnits += c.dictionary->foldedAt(c.at).size();
                finalAt[c.reader][c.at] = uint32_t(part.values.size() - 1);
            }
        }
    }

    // Once every part is merged: where each part's values go in the column.
    void place(Snapshot::Column &column)
    {
        size_t values = 0, bytes = 0, foldedUnits = 0;
        uint64_t rows = 0;
        for (Part &part : parts) {
            part.first = uint32_t(values);
            part.bytesBefore = bytes;
            part.foldedUnitsBefore = foldedUnits;
            part.rowsBefore = rows;
            values += part.rows.size();
            bytes += part.bytes;
            foldedUnits += part.foldedUnits;
            for (const uint32_t r : part.rows)
                rows += r;
        }
        if (values >= 0xFFFFFFFFu || bytes > 0xFFFFFFFFu || foldedUnits > 0xFFFFFFFFu)
            failTooLarge();
        column.values.resize(bytes);
        column.folded.resize(foldedUnits);
        column.valueStarts.resize(values + 1);
        column.foldedStarts.resize(values + 1);
        column.rowsBefore.resize(values + 1);
        column.valueStarts[values] = uint32_t(bytes);
        column.foldedStarts[values] = uint32_t(foldedUnits);
        column.rowsBefore[values] = uint32_t(rows);
    }

    void copyPart(size_t p, Snapshot::Column &column)
    {
        Part &part = parts[p];
        size_t bytes = part.bytesBefore, foldedUnits = part.foldedUnitsBefore;
        uint64_t rows = part.rowsBefore;
        for (size_t i = 0; i < part.values.size(); ++i) {
            const auto [reader, at] = part.values[i];
            const Dictionary &d = *inputs[reader];
            const std::u16string_view folded = d.foldedAt(at);
            column.valueStarts[part.first + i] = uint32_t(bytes);
            column.foldedStarts[part.first + i] = uint32_t(foldedUnits);
            column.rowsBefore[part.first + i] = uint32_t(rows);
            const std::string_view value = d.utf8Of(d.numberAt[at]);
            std::copy(value.begin(), value.end(), column.values.begin() + ptrdiff_t(bytes));
            std::copy(folded.begin(), folded.end(), column.folded.begin() + ptrdiff_t(foldedUnits));
            bytes += value.size();
            foldedUnits += folded.size();
            rows += part.rows[i];
        }
        for (size_t r = 0; r < inputs.size(); ++r)
            for (uint32_t at = part.segments[r].first; at < part.segments[r].second; ++at)
                finalAt[r][at] += part.first;
        part = Part();
    }
};

}  // namespace

Snapshot::Snapshot() = default;
Snapshot::~Snapshot() = default;

std::unique_ptr<Snapshot> Snapshot::load(sqlite3 *db, const Connect &connect, const QString &table,
                                         const std::vector<ColumnSpec> &columns)
{
    QStringList names;
    for (const ColumnSpec &c : columns)
        names << quoted(c.name);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), quoted(table));
    const QByteArray sql = select.toUtf8();
    SqliteStatement plain = prepare(db, sql);
    if (!plain)
        failSql(db);

    std::unique_ptr<Snapshot> snapshot(new Snapshot);
    std::vector<size_t> textColumns;
    for (size_t c = 0; c < columns.size(); ++c) {
        snapshot->columns_.push_back(std::make_unique<Column>());
        snapshot->columns_.back()->kind = columns[c].kind;
        if (columns[c].kind == Kind::Text)
            textColumns.push_back(c);
    }

    std::optional<Split> split = planSplit(db, table, sql);
    const QByteArray rangedSql =
        split ? (select + QStringLiteral(" WHERE %1 BETWEEN ?1 AND ?2").arg(split->rowid)).toUtf8() : QByteArray();
    SqliteStatement ranged = split ? prepare(db, rangedSql) : SqliteStatement();
    if (!ranged)
        split.reset();

    const unsigned readers = split ? split->readers : 1;
    std::vector<Chunk> chunks(split ? split->ranges : 1);
    std::vector<std::vector<Dictionary>> dictionaries(readers, std::vector<Dictionary>(columns.size()));
    std::vector<ColumnMerge> merges(columns.size());
    std::vector<std::pair<size_t, size_t>> parts;  // column, part
    std::vector<uint64_t> offsets(chunks.size() + 1, 0);

    // Every page is read once: a few pages of cache are all a reader needs.
    const auto smallCache = [](sqlite3 *connection) {
        sqlite3_exec(connection, "PRAGMA cache_size = 16", nullptr, nullptr, nullptr);
    };
    smallCache(db);
    Team::run(readers, [&](Team &team, unsigned reader) {
        // Each reader reads ranges through a connection of its own.
        {
            SqliteConnection own;
            SqliteStatement stmt;
            sqlite3 *connection = db;
            sqlite3_stmt *rows = split ? ranged.get() : plain.get();
            if (reader > 0) {
                // A reader that cannot connect leaves its share to the others.
                try {
                    own = connect();
                    connection = own.get();
                    smallCache(connection);
                    stmt = prepare(connection, rangedSql);
                    rows = stmt.get();
                } catch (...) {
                    rows = nullptr;
                }
            }
            if (rows)
                team.take(chunks.size(), [&](size_t k) {
                    Chunk &chunk = chunks[k];
                    chunk.reader = reader;
                    uint64_t expected = 0;
                    if (split) {
                        const auto [lo, hi] = split->range(k);
                        sqlite3_reset(rows);
                        sqlite3_bind_int64(rows, 1, lo);
                        sqlite3_bind_int64(rows, 2, hi);
                        expected = std::min<uint64_t>(uint64_t(hi) - uint64_t(lo) + 1, 1u << 18);
                    }
                    readRows(connection, rows, columns, dictionaries[reader], chunk, size_t(expected));
                });
        }
        team.wait();

        team.take(size_t(readers) * textColumns.size(), [&](size_t i) {
            dictionaries[i / textColumns.size()][textColumns[i % textColumns.size()]].prepare();
        });
        team.wait();

        team.alone(reader, [&] {
            for (const size_t c : textColumns) {
                merges[c].inputs.resize(readers);
                for (unsigned r = 0; r < readers; ++r)
                    merges[c].inputs[r] = &dictionaries[r][c];
                merges[c].plan(readers);
                for (size_t p = 0; p < merges[c].parts.size(); ++p)
                    parts.emplace_back(c, p);
            }
        });
        team.take(parts.size(), [&](size_t i) { merges[parts[i].first].mergePart(parts[i].second); });
        team.wait();

        team.alone(reader, [&] {
            for (const size_t c : textColumns)
                merges[c].place(*snapshot->columns_[c]);
            for (size_t k = 0; k < chunks.size(); ++k)
                offsets[k + 1] = offsets[k] + chunks[k].rows;
            if (offsets.back() >= 0xFFFFFFFFu)
                failTooManyRows();
            snapshot->rowCount_ = uint32_t(offsets.back());
            for (size_t c = 0; c < columns.size(); ++c) {
                Column &column = *snapshot->columns_[c];
                if (column.kind == Kind::Text) {
                    column.ids.resize(snapshot->rowCount_);
                } else {
                    column.numbers.resize(snapshot->rowCount_);
                    if (std::any_of(chunks.begin(), chunks.end(), [&](const Chunk &k) { return !k.isNull[c].empty(); }))
                        column.isNull.resize(snapshot->rowCount_);
                }
            }
        });
        team.take(parts.size(), [&](size_t i) {
            merges[parts[i].first].copyPart(parts[i].second, *snapshot->columns_[parts[i].first]);
        });
        team.wait();

        // Each range's rows go to their place in the columns, with the columns' value numbers.
        team.take(chunks.size(), [&](size_t k) {
            Chunk &chunk = chunks[k];
            for (size_t c = 0; c < columns.size(); ++c) {
                Column &column = *snapshot->columns_[c];
                if (column.kind == Kind::Text) {
                    const std::vector<uint32_t> &finals = merges[c].finalAt[chunk.reader];
                    const std::vector<uint32_t> &place = dictionaries[chunk.reader][c].place;
                    uint32_t *out = column.ids.data() + offsets[k];
                    for (const uint32_t n : chunk.ids[c])
                        *out++ = finals[place[n]];
                } else {
                    std::copy(chunk.numbers[c].begin(), chunk.numbers[c].end(),
                              column.numbers.begin() + ptrdiff_t(offsets[k]));
                    if (!column.isNull.empty()) {
                        const auto at = column.isNull.begin() + ptrdiff_t(offsets[k]);
                        if (chunk.isNull[c].empty())
                            std::fill(at, at + chunk.rows, 0);
                        else
                            std::copy(chunk.isNull[c].begin(), chunk.isNull[c].end(), at);
                    }
                }
            }
            chunk = Chunk();
        });
        team.wait();
    });
    snapshot->allRows_.resize(snapshot->rowCount_);
    std::iota(snapshot->allRows_.begin(), snapshot->allRows_.end(), 0u);
    return snapshot;
}

QString Snapshot::text(uint32_t row, int column) const { return columns_[column]->text(row); }

std::vector<uint32_t> Snapshot::select(const std::vector<Condition> &conditions) const
{
    using Match = FilterLanguage::Clause::Match;
    struct Test {
        const Column *column;
        uint32_t lo = 0, width = 0;     // a range of value numbers
        std::vector<uint8_t> matching;  // or the set of them (contains)
        QString folded;                 // or the text itself (integer columns)
        Match match;
        uint64_t rows;  // how many rows pass, or at most
        bool passes(uint32_t row) const
        {
            if (column->kind == Kind::Integer) {
                const QString text = column->text(row);
                if (match == Match::Exact)
                    return text == folded;
                return match == Match::Prefix ? text.startsWith(folded) : text.contains(folded);
            }
            const uint32_t id = column->ids[row];
            return matching.empty() ? id - lo < width : matching[id] != 0;
        }
    };
    std::vector<Test> tests;
    for (const Condition &condition : conditions) {
        Test test{
            columns_[condition.column].get(), 0, 0, {}, condition.value.toCaseFolded(), condition.match, rowCount_};
        const std::u16string_view p = view(test.folded);
        if (condition.match != Match::Exact && p.empty())
            continue;  // "x like '%'" holds for every row
        const Column &column = *test.column;
        if (column.kind == Kind::Text) {
            if (condition.match == Match::Contains) {
                test.matching.resize(column.valueCount());
                test.rows = 0;
                for (uint32_t id = 0; id < column.valueCount(); ++id)
                    if (column.foldedOf(id).find(p) != std::u16string_view::npos) {
                        test.matching[id] = 1;
                        test.rows += column.rowsBefore[id + 1] - column.rowsBefore[id];
                    }
            } else {
                test.lo = column.partitionPoint([&](std::u16string_view v) { return v < p; });
                const uint32_t hi =
                    condition.match == Match::Exact
                        ? column.partitionPoint([&](std::u16string_view v) { return v <= p; })
                        : column.partitionPoint([&](std::u16string_view v) { return v.substr(0, p.size()) <= p; });
                test.width = hi - test.lo;
                test.rows = column.rowsBefore[hi] - column.rowsBefore[test.lo];
            }
            if (test.rows == 0)
                return {};
        }
        tests.push_back(std::move(test));
    }
    if (tests.empty())
        return allRows_;

    // Scan with the narrowest test, then check the few rows left against the rest.
    std::sort(tests.begin(), tests.end(), [](const Test &a, const Test &b) { return a.rows < b.rows; });
    const Test &first = tests.front();
    std::vector<uint32_t> rows;
    rows.reserve(first.rows);
    if (first.column->kind == Kind::Text && first.matching.empty()) {
        collectRange(first.column->ids.data(), rowCount_, first.lo, first.width, rows);
    } else {
        for (uint32_t r = 0; r < rowCount_; ++r)
            if (first.passes(r))
                rows.push_back(r);
    }
    for (size_t t = 1; t < tests.size() && !rows.empty(); ++t)
        std::erase_if(rows, [&](uint32_t r) { return !tests[t].passes(r); });
    return rows;
}

namespace {

// The rank of each distinct value of a text column by the Russian collation,
// equal keys sharing one. The keys are made on several threads and sorted in
// buckets cut by splitters from a sample.
std::vector<uint32_t> collationRanks(const Snapshot::Column &column)
{
    constexpr uint32_t kBlock = 256;
    const uint32_t count = column.valueCount();
    // Texts of digits alone (telephone numbers) sort by the collation as by
    // their characters, one digit after the other: the order the values have.
    if (std::all_of(column.values.begin(), column.values.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::vector<uint32_t> rank(count);
        std::iota(rank.begin(), rank.end(), 0u);
        return rank;
    }
    const size_t blocks = (size_t(count) + kBlock - 1) / kBlock;
    const unsigned threads = unsigned(std::clamp<size_t>(blocks / 4, 1, WorkerThreads::budget()));
    const auto eachOfBlock = [&](size_t b, auto &&each) {
        for (uint32_t id = uint32_t(b * kBlock); id < std::min<size_t>(count, (b + 1) * kBlock); ++id)
            each(id);
    };

    std::vector<std::optional<QCollator>> collators(threads);
    std::vector<std::optional<QCollatorSortKey>> keys(count);
    const auto compare = [&](uint32_t a, uint32_t b) { return keys[a]->compare(*keys[b]); };
    const auto less = [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; };
    // A value goes to the bucket of the splitters not above it, so equal keys share a bucket.
    const unsigned buckets = threads == 1 ? 1 : threads * 4;
    std::vector<uint32_t> splitters, bucketOf(count, 0), start(size_t(buckets) + 1, 0), order(count);
    std::vector<uint32_t> rank(count), ranksIn(buckets, 0);

    Team::run(threads, [&](Team &team, unsigned worker) {
        team.take(blocks, [&](size_t b) {
            std::optional<QCollator> &collator = collators[worker];
            if (!collator)
                collator.emplace(QLocale(QLocale::Russian, QLocale::Russia));
            eachOfBlock(b, [&](uint32_t id) { keys[id].emplace(collator->sortKey(column.value(id))); });
        });
        team.wait();

        team.alone(worker, [&] {
            if (buckets == 1)
                return;
            std::vector<uint32_t> sample;
            const uint32_t step = std::max(1u, count / (buckets * 16));
            for (uint32_t id = 0; id < count; id += step)
                sample.push_back(id);
            std::sort(sample.begin(), sample.end(), less);
            for (unsigned b = 1; b < buckets; ++b)
                splitters.push_back(sample[sample.size() * b / buckets]);
        });
        team.take(splitters.empty() ? 0 : blocks, [&](size_t b) {
            eachOfBlock(b, [&](uint32_t id) {
                bucketOf[id] =
                    uint32_t(std::upper_bound(splitters.begin(), splitters.end(), id, less) - splitters.begin());
            });
        });
        team.wait();

        team.alone(worker, [&] {
            for (const uint32_t b : bucketOf)
                ++start[b + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            std::vector<uint32_t> at(start.begin(), start.end() - 1);
            for (uint32_t id = 0; id < count; ++id)
                order[at[bucketOf[id]]++] = id;
        });
        // Each bucket is sorted and ranked on its own.
        team.take(buckets, [&](size_t b) {
            const auto first = order.begin() + start[b], last = order.begin() + start[b + 1];
            std::sort(first, last, less);
            uint32_t ranks = 0;
            for (auto it = first; it != last; ++it) {
                if (it != first && compare(*(it - 1), *it) != 0)
                    ++ranks;
                rank[*it] = ranks;
            }
            ranksIn[b] = first == last ? 0 : ranks + 1;
        });
        team.wait();
        // The keys go where they were made, at once, rather than one by one here after.
        team.take(blocks, [&](size_t b) { eachOfBlock(b, [&](uint32_t id) { keys[id].reset(); }); });
        collators[worker].reset();
        team.wait();
    });
    // The ranks of a bucket come after those of the buckets before it.
    uint32_t shift = 0;
    for (unsigned b = 0; b < buckets; ++b) {
        for (uint32_t i = start[b]; i < start[b + 1]; ++i)
            rank[order[i]] += shift;
        shift += ranksIn[b];
    }
    return rank;
}

}  // namespace

const Snapshot::Column &Snapshot::sortedColumn(int index) const
{
    Column &column = *columns_[index];
    if (column.sorted)
        return column;
    const uint32_t n = rowCount_;
    column.sortedRows.resize(n);
    if (column.kind == Kind::Integer) {
        std::iota(column.sortedRows.begin(), column.sortedRows.end(), 0u);
        const auto key = [&](uint32_t r) {
            return std::pair((column.isNull.empty() || !column.isNull[r]) ? 1 : 0, column.numbers[r]);
        };
        std::stable_sort(column.sortedRows.begin(), column.sortedRows.end(),
                         [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    } else {
        // Rank the distinct values, then place the rows by rank in one stable pass.
        const std::vector<uint32_t> rank = collationRanks(column);
        std::vector<uint32_t> start(size_t(column.valueCount()) + 1, 0);
        for (uint32_t r = 0; r < n; ++r)
            ++start[rank[column.ids[r]] + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (uint32_t r = 0; r < n; ++r)
            column.sortedRows[start[rank[column.ids[r]]]++] = r;
    }
    column.sortedPositions.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        column.sortedPositions[column.sortedRows[i]] = i;
    column.sorted = true;
    return column;
}

std::span<const uint32_t> Snapshot::sortedRows(int column) const { return sortedColumn(column).sortedRows; }

std::span<const uint32_t> Snapshot::sortedPositions(int column) const { return sortedColumn(column).sortedPositions; }

void Snapshot::order(std::vector<uint32_t> &rows, int column) const
{
    if (column < 0) {
        std::sort(rows.begin(), rows.end());
        return;
    }
    const auto sorted = sortedRows(column);
    const auto positions = sortedPositions(column);
    if (rows.size() < sorted.size() / 1024) {
        for (uint32_t &r : rows)
            r = positions[r];
        std::sort(rows.begin(), rows.end());
        for (uint32_t &p : rows)
            p = sorted[p];
        return;
    }
    // Many rows: mark their places in the sorted order, then read the marks in order.
    std::vector<uint64_t> marks((sorted.size() + 63) / 64, 0);
    for (uint32_t r : rows)
        marks[positions[r] >> 6] |= uint64_t(1) << (positions[r] & 63);
    rows.clear();
    for (size_t w = 0; w < marks.size(); ++w)
        for (uint64_t word = marks[w]; word; word &= word - 1)
            rows.push_back(sorted[w * 64 + size_t(__builtin_ctzll(word))]);
}

size_t Snapshot::placeInView(std::span<const uint32_t> view, uint32_t row, int column) const
{
    if (column < 0)
        return size_t(std::lower_bound(view.begin(), view.end(), row) - view.begin());
    const auto positions = sortedPositions(column);
    return size_t(std::lower_bound(view.begin(), view.end(), positions[row],
                                   [&](uint32_t r, uint32_t position) { return positions[r] < position; })
                  - view.begin());
}

namespace {

// The bytes of plain values and arrays of them, each padded to 8 bytes.
class BytesWriter {
public:
    template <typename T> void value(const T &v) { append(&v, sizeof v); }
    template <typename T, typename A> void array(const std::vector<T, A> &a)
    {
        value(uint64_t(a.size()));
        append(a.data(), a.size() * sizeof(T));
    }
    QByteArray bytes;

private:
    void append(const void *data, size_t n)
    {
        bytes.append(static_cast<const char *>(data), qsizetype(n));
        bytes.append(qsizetype((8 - n % 8) % 8), '\0');
    }
};

// Reads back what BytesWriter wrote; false once the bytes run short.
class BytesReader {
public:
    explicit BytesReader(QByteArrayView bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    template <typename T> bool value(T &v) { return take(&v, sizeof v); }
    template <typename T, typename A> bool array(std::vector<T, A> &a)
    {
        uint64_t n = 0;
        if (!value(n) || n > uint64_t(end_ - at_) / sizeof(T))
            return false;
        a.resize(size_t(n));
        return take(a.data(), size_t(n) * sizeof(T));
    }
    bool atEnd() const { return at_ == end_; }

private:
    bool take(void *data, size_t n)
    {
        const size_t padded = n + (8 - n % 8) % 8;
        if (size_t(end_ - at_) < padded)
            return false;
        if (n > 0)
            std::memcpy(data, at_, n);
        at_ += padded;
        return true;
    }
    const char *at_;
    const char *end_;
};

constexpr uint64_t kBytesMagic = 0x31534e5741524b56;  // "VKRAWNS1"

// What folds and converts the texts read.
struct Makers {
    char qt[16] = {};
    int sqlite = 0;

    static Makers ours()
    {
        Makers makers;
        std::strncpy(makers.qt, qVersion(), sizeof makers.qt - 1);
        makers.sqlite = sqlite3_libversion_number();
        return makers;
    }
    bool operator==(const Makers &other) const
    {
        return std::memcmp(qt, other.qt, sizeof qt) == 0 && sqlite == other.sqlite;
    }
};

// Starts from 0, never go down, and end at `last`.
bool runsUpTo(const std::vector<uint32_t> &starts, size_t last)
{
    return !starts.empty() && starts.front() == 0 && starts.back() == last
           && std::is_sorted(starts.begin(), starts.end());
}

}  // namespace

QByteArray Snapshot::toBytes() const
{
    BytesWriter out;
    out.value(kBytesMagic);
    out.value(Makers::ours());
    out.value(rowCount_);
    out.value(uint32_t(columns_.size()));
    for (const auto &column : columns_) {
        out.value(uint32_t(column->kind));
        if (column->kind == Kind::Integer) {
            out.array(column->numbers);
            out.array(column->isNull);
        } else {
            out.array(column->ids);
            out.array(column->values);
            out.array(column->valueStarts);
            out.array(column->folded);
            out.array(column->foldedStarts);
            out.array(column->rowsBefore);
        }
    }
    return out.bytes;
}

std::unique_ptr<Snapshot> Snapshot::fromBytes(QByteArrayView bytes)
{
    BytesReader in(bytes);
    uint64_t magic = 0;
    Makers makers;
    uint32_t rows = 0, columns = 0;
    if (!in.value(magic) || magic != kBytesMagic || !in.value(makers) || !(makers == Makers::ours()) || !in.value(rows)
        || !in.value(columns) || rows == 0xFFFFFFFFu)
        return nullptr;
    std::unique_ptr<Snapshot> snapshot(new Snapshot);
    snapshot->rowCount_ = rows;
    for (uint32_t c = 0; c < columns; ++c) {
        auto column = std::make_unique<Column>();
        uint32_t kind = 0;
        if (!in.value(kind) || kind > uint32_t(Kind::Text))
            return nullptr;
        column->kind = Kind(kind);
        if (column->kind == Kind::Integer) {
            if (!in.array(column->numbers) || !in.array(column->isNull) || column->numbers.size() != rows
                || (!column->isNull.empty() && column->isNull.size() != rows))
                return nullptr;
        } else {
            if (!in.array(column->ids) || !in.array(column->values) || !in.array(column->valueStarts)
                || !in.array(column->folded) || !in.array(column->foldedStarts) || !in.array(column->rowsBefore))
                return nullptr;
            const size_t values = column->valueStarts.size();
            if (column->ids.size() != rows || values == 0 || values > 0xFFFFFFFFu
                || column->foldedStarts.size() != values || column->rowsBefore.size() != values
                || !runsUpTo(column->valueStarts, column->values.size())
                || !runsUpTo(column->foldedStarts, column->folded.size()) || !runsUpTo(column->rowsBefore, rows)
                || std::any_of(column->ids.begin(), column->ids.end(), [&](uint32_t id) { return id >= values - 1; }))
                return nullptr;
        }
        snapshot->columns_.push_back(std::move(column));
    }
    if (!in.atEnd())
        return nullptr;
    snapshot->allRows_.resize(rows);
    std::iota(snapshot->allRows_.begin(), snapshot->allRows_.end(), 0u);
    return snapshot;
}

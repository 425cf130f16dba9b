#include "Snapshot.h"

#include "Exceptions.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

std::u16string_view View(const QString &s) { return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())}; }

QString Quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

[[noreturn]] void FailSql(sqlite3 *db)
{
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Rows whose number lies in [lo, lo + width): the compare is unsigned, so one
// subtraction tests both ends.
void CollectRange(const uint32_t *ids, uint32_t n, uint32_t lo, uint32_t width, std::vector<uint32_t> &out)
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

}  // namespace

struct Snapshot::Column {
    Kind kind = Kind::Text;

    // Integer columns.
    std::vector<int64_t> numbers;
    std::vector<uint8_t> isNull;

    // Text columns: the value number of each row, and per number its text, its
    // folded text and the running count of rows.
    std::vector<uint32_t> ids;
    std::vector<QString> values;
    std::u16string folded;
    std::vector<uint32_t> foldedStart;
    std::vector<uint32_t> rowsBefore;

    // The sort order, made at the first sort by this column.
    bool sorted = false;
    std::vector<uint32_t> sortedRows;
    std::vector<uint32_t> sortedPositions;

    uint32_t ValueCount() const { return uint32_t(values.size()); }
    std::u16string_view Folded(uint32_t id) const
    {
        return std::u16string_view(folded).substr(foldedStart[id], foldedStart[id + 1] - foldedStart[id]);
    }
    QString Text(uint32_t row) const
    {
        if (kind == Kind::Text)
            return values[ids[row]];
        return (!isNull.empty() && isNull[row]) ? QString() : QString::number(numbers[row]);
    }

    // The first value number for which pred is false, values being in folded order.
    template <typename Pred> uint32_t PartitionPoint(Pred pred) const
    {
        uint32_t lo = 0, hi = ValueCount();
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (pred(Folded(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

// Distinct texts of one column as they arrive, numbered by first appearance:
// their bytes in one arena, found again through an open-addressing table.
struct TextColumnBuilder {
    std::string arena;
    std::vector<uint32_t> starts{0};  // per number, where its bytes begin; one more at the end
    std::vector<uint32_t> buckets = std::vector<uint32_t>(1024, kEmpty);
    std::vector<uint32_t> rowNumbers;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    uint32_t Count() const { return uint32_t(starts.size() - 1); }
    std::string_view Text(uint32_t number) const
    {
        return std::string_view(arena).substr(starts[number], starts[number + 1] - starts[number]);
    }

    void Add(std::string_view utf8)
    {
        const size_t mask = buckets.size() - 1;
        size_t slot = std::hash<std::string_view>{}(utf8) & mask;
        while (buckets[slot] != kEmpty) {
            if (Text(buckets[slot]) == utf8) {
                rowNumbers.push_back(buckets[slot]);
                return;
            }
            slot = (slot + 1) & mask;
        }
        const uint32_t number = Count();
        buckets[slot] = number;
        arena.append(utf8);
        if (arena.size() > 0xFFFFFFFFu)
            throw EDatabaseError(QStringLiteral("The table's texts are too large"));
        starts.push_back(uint32_t(arena.size()));
        rowNumbers.push_back(number);
        if (Count() * 2 > buckets.size())
            Grow();
    }

    void Grow()
    {
        buckets.assign(buckets.size() * 2, kEmpty);
        const size_t mask = buckets.size() - 1;
        for (uint32_t number = 0; number < Count(); ++number) {
            size_t slot = std::hash<std::string_view>{}(Text(number)) & mask;
            while (buckets[slot] != kEmpty)
                slot = (slot + 1) & mask;
            buckets[slot] = number;
        }
    }

    // Renumbers the values in the order of their folded text (then their own),
    // so that equal folded texts, and texts with a common folded prefix, are
    // neighbours.
    void Finish(Snapshot::Column &column)
    {
        const uint32_t count = Count();
        std::vector<QString> values(count);
        std::u16string folded;
        std::vector<uint32_t> foldedStart(size_t(count) + 1, 0);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string_view text = Text(i);
            values[i] = QString::fromUtf8(text.data(), qsizetype(text.size()));
            folded += View(values[i].toCaseFolded());
            foldedStart[i + 1] = uint32_t(folded.size());
        }
        const auto foldedText = [&](uint32_t i) {
            return std::u16string_view(folded).substr(foldedStart[i], foldedStart[i + 1] - foldedStart[i]);
        };
        // The first four folded units, packed so that comparing the numbers
        // compares them in order; only equal heads need the whole texts.
        struct Entry {
            uint64_t head;
            uint32_t number;
        };
        std::vector<Entry> order(count);
        for (uint32_t i = 0; i < count; ++i) {
            const std::u16string_view f = foldedText(i);
            uint64_t head = 0;
            for (size_t k = 0; k < 4; ++k)
                head = head << 16 | (k < f.size() ? f[k] : 0);
            order[i] = {head, i};
        }
        std::sort(order.begin(), order.end(), [&](const Entry &a, const Entry &b) {
            if (a.head != b.head)
                return a.head < b.head;
            const auto fa = foldedText(a.number), fb = foldedText(b.number);
            return fa != fb ? fa < fb : View(values[a.number]) < View(values[b.number]);
        });
        std::vector<uint32_t> renumber(count);
        column.values.resize(count);
        column.folded.reserve(folded.size());
        column.foldedStart.assign(1, 0);
        for (uint32_t id = 0; id < count; ++id) {
            const uint32_t old = order[id].number;
            renumber[old] = id;
            column.values[id] = std::move(values[old]);
            column.folded += foldedText(old);
            column.foldedStart.push_back(uint32_t(column.folded.size()));
        }
        column.ids.resize(rowNumbers.size());
        column.rowsBefore.assign(size_t(count) + 1, 0);
        for (size_t r = 0; r < rowNumbers.size(); ++r) {
            const uint32_t id = renumber[rowNumbers[r]];
            column.ids[r] = id;
            ++column.rowsBefore[id + 1];
        }
        std::partial_sum(column.rowsBefore.begin(), column.rowsBefore.end(), column.rowsBefore.begin());
    }
};

Snapshot::Snapshot() = default;
Snapshot::~Snapshot() = default;

std::unique_ptr<Snapshot> Snapshot::Load(sqlite3 *db, const QString &table, const std::vector<ColumnSpec> &columns)
{
    QStringList names;
    for (const ColumnSpec &c : columns)
        names << Quoted(c.name);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), Quoted(table)).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        FailSql(db);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, sqlite3_finalize);

    std::unique_ptr<Snapshot> snapshot(new Snapshot);
    std::vector<TextColumnBuilder> builders(columns.size());
    for (const ColumnSpec &spec : columns) {
        snapshot->columns_.push_back(std::make_unique<Column>());
        snapshot->columns_.back()->kind = spec.kind;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < int(columns.size()); ++c) {
            Column &column = *snapshot->columns_[c];
            if (column.kind == Kind::Integer) {
                const bool null = sqlite3_column_type(stmt, c) == SQLITE_NULL;
                if (null && column.isNull.empty())
                    column.isNull.resize(column.numbers.size(), 0);
                if (!column.isNull.empty())
                    column.isNull.push_back(null);
                column.numbers.push_back(sqlite3_column_int64(stmt, c));
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                builders[c].Add(text ? std::string_view(text, size_t(sqlite3_column_bytes(stmt, c))) : std::string_view());
            }
        }
        if (++snapshot->rowCount_ == 0xFFFFFFFFu)
            throw EDatabaseError(QStringLiteral("The table has too many rows"));
    }
    if (rc != SQLITE_DONE)
        FailSql(db);
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[c].kind == Kind::Text)
            builders[c].Finish(*snapshot->columns_[c]);
    snapshot->allRows_.resize(snapshot->rowCount_);
    std::iota(snapshot->allRows_.begin(), snapshot->allRows_.end(), 0u);
    return snapshot;
}

QString Snapshot::Text(uint32_t row, int column) const { return columns_[column]->Text(row); }

std::vector<uint32_t> Snapshot::Select(const std::vector<Condition> &conditions) const
{
    using Match = FilterLanguage::Clause::Match;
    struct Test {
        const Column *column;
        uint32_t lo = 0, width = 0;    // a range of value numbers
        std::vector<uint8_t> matching;  // or the set of them (contains)
        QString folded;                 // or the text itself (integer columns)
        Match match;
        uint64_t rows;                  // how many rows pass, or at most
        bool Passes(uint32_t row) const
        {
            if (column->kind == Kind::Integer) {
                const QString text = column->Text(row);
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
        Test test{columns_[condition.column].get(), 0, 0, {}, condition.value.toCaseFolded(), condition.match, rowCount_};
        const std::u16string_view p = View(test.folded);
        if (condition.match != Match::Exact && p.empty())
            continue;  // "x like '%'" holds for every row
        const Column &column = *test.column;
        if (column.kind == Kind::Text) {
            if (condition.match == Match::Contains) {
                test.matching.resize(column.ValueCount());
                test.rows = 0;
                for (uint32_t id = 0; id < column.ValueCount(); ++id)
                    if (column.Folded(id).find(p) != std::u16string_view::npos) {
                        test.matching[id] = 1;
                        test.rows += column.rowsBefore[id + 1] - column.rowsBefore[id];
                    }
            } else {
                test.lo = column.PartitionPoint([&](std::u16string_view v) { return v < p; });
                const uint32_t hi = condition.match == Match::Exact
                    ? column.PartitionPoint([&](std::u16string_view v) { return v <= p; })
                    : column.PartitionPoint([&](std::u16string_view v) { return v.substr(0, p.size()) <= p; });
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
        CollectRange(first.column->ids.data(), rowCount_, first.lo, first.width, rows);
    } else {
        for (uint32_t r = 0; r < rowCount_; ++r)
            if (first.Passes(r))
                rows.push_back(r);
    }
    for (size_t t = 1; t < tests.size() && !rows.empty(); ++t)
        std::erase_if(rows, [&](uint32_t r) { return !tests[t].Passes(r); });
    return rows;
}

const Snapshot::Column &Snapshot::SortedColumn(int index) const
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
        // Rank the distinct values by the Russian collation, then place the
        // rows by rank in one stable pass.
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        const uint32_t count = column.ValueCount();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (const QString &value : column.values)
            keys.push_back(collator.sortKey(value));
        std::vector<uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<uint32_t> rank(count);
        uint32_t ranks = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
                ++ranks;
            rank[order[i]] = ranks;
        }
        std::vector<uint32_t> start(size_t(count) + 1, 0);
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

std::span<const uint32_t> Snapshot::SortedRows(int column) const { return SortedColumn(column).sortedRows; }

std::span<const uint32_t> Snapshot::SortedPositions(int column) const
{
    return SortedColumn(column).sortedPositions;
}

#pragma once

#include "FilterLanguage.h"
#include "SqliteHandles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

// The whole table in memory, one column at a time. A text column keeps each
// distinct value once, numbered in the order of its case-folded text, so a
// prefix or exact "like" is a range of numbers and a search is one pass of
// integer comparisons over the rows; folding is done here, once. A big table
// is read by several connections at once, each over its own range of rows.
class Snapshot {
public:
    enum class Kind { Integer, Text };

    struct ColumnSpec {
        QString name;  // the column's stored name
        Kind kind;
        bool operator==(const ColumnSpec &) const = default;
    };

    // Opens one more connection to the database, as db was opened, or throws.
    // What load opens so, it closes; db stays the caller's.
    using Connect = std::function<SqliteConnection()>;

    // Reads every row of the table, in stored order. Throws EDatabaseError.
    static std::unique_ptr<Snapshot> load(sqlite3 *db, const Connect &connect, const QString &table,
                                          const std::vector<ColumnSpec> &columns);

    ~Snapshot();

    // The snapshot as bytes, and back. fromBytes gives none for bytes that are
    // not such, or that another build of this code, of Qt or of SQLite made:
    // those may read the same table otherwise.
    QByteArray toBytes() const;
    static std::unique_ptr<Snapshot> fromBytes(QByteArrayView bytes);

    uint32_t rowCount() const { return rowCount_; }
    int columnCount() const { return int(columns_.size()); }
    QString text(uint32_t row, int column) const;

    // The rows, in stored order, that satisfy every clause; each clause names a
    // column by index.
    struct Condition {
        int column;
        FilterLanguage::Clause::Match match;
        QString value;
    };
    std::vector<uint32_t> select(const std::vector<Condition> &conditions) const;

    // Every row, in stored order.
    std::span<const uint32_t> allRows() const { return allRows_; }

    // Every row in ascending order of the column (Russian collation, equal
    // values in stored order), and each row's place in that order.
    std::span<const uint32_t> sortedRows(int column) const;
    std::span<const uint32_t> sortedPositions(int column) const;

    // Puts rows into the order of a sort by the column: by their place in the
    // column's sorted order; a negative column is the stored order.
    void order(std::vector<uint32_t> &rows, int column) const;
    // Where the row stands in a view in that order: the index of the row, or
    // of the first entry after it when the view lacks it.
    size_t placeInView(std::span<const uint32_t> view, uint32_t row, int column) const;

    struct Column;

private:
    Snapshot();
    const Column &sortedColumn(int column) const;

    uint32_t rowCount_ = 0;
    std::vector<std::unique_ptr<Column>> columns_;
    std::vector<uint32_t> allRows_;
};

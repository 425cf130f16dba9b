#pragma once

#include "FileDescriptor.h"
#include "FilterLanguage.h"
#include "Snapshot.h"
#include "SqliteHandles.h"
#include "TField.h"

#include <QObject>
#include <QString>

#include <climits>
#include <memory>
#include <span>
#include <vector>

struct FieldShape;

enum class TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };

// The directory table: opened from the database that the connection string
// names, read whole into a snapshot, and from then on filtered, sorted,
// counted and stepped in memory. While open it holds the file read-only with a
// shared lock, so nobody can rewrite it under the running program.
class TADOTable : public QObject {
    Q_OBJECT
public:
    explicit TADOTable(QObject *owner = nullptr);
    ~TADOTable() override;

    // The open table's rows, with what it was opened as, as bytes that ReadAhead takes.
    QByteArray RowsImage() const;
    // Makes ready, on a thread of its own, the rows in `rows` (bytes that
    // RowsImage() gave), if they were read from the database `image`. The next
    // Open of a read-only table opened as theirs was, whose file then holds
    // exactly those bytes, takes them instead of reading its file: a file known
    // before it is written need not be read at start-up. Another Open, or a
    // file that differs, reads the file.
    static void ReadAhead(const QByteArray &image, const QByteArray &rows);
    // Whether the open table's rows are the ones read ahead.
    bool RowsReadAhead() const { return rowsReadAhead_; }

    QString ConnectionString;
    QString TableName;
    TCursorType CursorType = TCursorType::ctUnspecified;

    const std::vector<std::unique_ptr<TField>> &Fields() const { return fields_; }
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const;

    bool Active() const { return snapshot_ != nullptr; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    int RecordCount() const;

    const QString &Filter() const { return filter_; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    const QString &Sort() const { return sort_; }
    void SetSort(const QString &sort);

    void Next();
    void Prior();

    // The view as the grid reads it: its size (0 when closed), the index of the
    // current entry (-1 when there is none), and a value by view index.
    int ViewCount() const { return int(view_.size()); }
    int RecNo() const { return current_; }
    void SetRecNo(int viewIndex);  // moves the current entry within the view
    QString ViewText(int viewIndex, int fieldIndex) const;

    // While a row is drawn, its entry is the one field values are read from;
    // the current entry does not move. -1 means a row without an entry.
    static constexpr int FollowCurrent = INT_MIN;
    int SetActiveRecord(int viewIndex);

    // The value of a field for the entry in focus (the active record or the current one).
    QString FocusedText(int fieldIndex) const;

signals:
    // The view was replaced (opened, closed, filtered, sorted): read it anew.
    void ViewChanged();
    // The current entry moved within the same view.
    void CurrentChanged();

private:
    friend class TField;
    int AddField(TField *field);

    void CheckActive() const;
    [[noreturn]] void Fail(const QString &text) const;
    int ResolveColumn(const QString &name) const;
    std::vector<Snapshot::Condition> Conditions(const QString &filter) const;
    void BuildView(const std::vector<Snapshot::Condition> &conditions);
    void ShowView();
    void OpenDatabase();
    std::vector<FieldShape> Shape() const;
    void Release();

    std::vector<std::unique_ptr<TField>> fields_;
    QString filter_;
    bool filtered_ = false;
    QString sort_;
    int sortColumn_ = -1;

    std::unique_ptr<Snapshot> snapshot_;
    bool rowsReadAhead_ = false;
    QString openTable_;  // the table's name in the database, once open
    std::vector<Snapshot::ColumnSpec> openSpecs_;
    SqliteConnection db_;
    FileDescriptor lockFd_;

    bool wholeView_ = false;  // every row, without a copy
    std::vector<uint32_t> ownedView_;
    std::span<const uint32_t> view_;
    int current_ = -1;
    int activeRecord_ = FollowCurrent;
};

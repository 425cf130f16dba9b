#include "TADOTable.h"

#include "CarriedRows.h"

#include "ConnectionString.h"
#include "DatabaseFile.h"
#include "Exceptions.h"
#include "FileNames.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// How SQLite reads a declared column type, named as the field kinds are.
QString columnKind(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(u"INT"))
        return QStringLiteral("Integer");
    if (type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT"))
        return QStringLiteral("WideString");
    if (type.isEmpty() || type.contains(u"BLOB"))
        return QStringLiteral("Blob");
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB"))
        return QStringLiteral("Float");
    return QStringLiteral("BCD");
}

QString fieldKind(TFieldType type)
{
    return type == TFieldType::ftAutoInc ? QStringLiteral("AutoInc") : QStringLiteral("WideString");
}

// The database a connection string names, and how a failure to open it reads.
struct DatabasePlace {
    QString path;      // as written
    QString fullPath;  // as the failure names it
    bool readOnly = false;

    [[noreturn]] void cannotOpen(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("Cannot open database \"%1\": %2").arg(fullPath, why));
    }
};

DatabasePlace parseConnection(const QString &text)
{
    const ConnectionString connection = ConnectionString::parse(text);
    return {connection.dataSource, ExpandFileName(connection.dataSource), connection.readOnly};
}

// The shared lock keeps a writer (another copy of the program) off the file.
FileDescriptor lockFile(const DatabasePlace &place)
{
    const QByteArray nativePath = QFile::encodeName(place.path);
    FileDescriptor fd(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        place.cannotOpen(QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        place.cannotOpen(errno == EWOULDBLOCK ? QStringLiteral("the file is being written by another process")
                                              : QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

// The snapshot's readers open theirs the same way; a failure is named by the caller.
SqliteConnection openConnection(const DatabasePlace &place)
{
    SqliteConnection db;
    if (openDatabaseFile(place.path, place.readOnly, db) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : "out of memory"));
    return db;
}

// The table's own connection: a failure to connect is a failure to open.
SqliteConnection openDatabase(const DatabasePlace &place)
{
    try {
        return openConnection(place);
    } catch (const EDatabaseError &e) {
        place.cannotOpen(e.Message());
    }
}

// Calls eachRow with a reader of the row's texts for every row the query yields.
template <typename EachRow>
void query(sqlite3 *db, const DatabasePlace &place, const char *sql, const QString &parameter, EachRow &&eachRow)
{
    sqlite3_stmt *stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const SqliteStatement guard(stmt);
    if (prepared != SQLITE_OK)
        place.cannotOpen(QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray utf8 = parameter.toUtf8();
    if (!parameter.isNull())
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
        };
        eachRow(text);
    }
    if (rc != SQLITE_DONE)
        place.cannotOpen(QString::fromUtf8(sqlite3_errmsg(db)));
}

// SQLite folds ASCII letters only: "общий" must find "Общий" by our own comparison.
QString findTable(sqlite3 *db, const DatabasePlace &place, const QString &name)
{
    QString table;
    query(db, place,
          "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
          QString(), [&](auto text) {
              if (table.isEmpty() && sameName(text(0), name))
                  table = text(0);
          });
    if (table.isEmpty())
        place.cannotOpen(QStringLiteral("there is no table '%1'").arg(name));
    return table;
}

// The table's columns: name and declared type.
std::vector<std::pair<QString, QString>> tableColumns(sqlite3 *db, const DatabasePlace &place, const QString &table)
{
    std::vector<std::pair<QString, QString>> columns;
    query(db, place, "SELECT name, type FROM pragma_table_info(?1)", table,
          [&](auto text) { columns.emplace_back(text(0), text(1)); });
    return columns;
}

// A damaged page may lie anywhere, also among the rows: named as any other failure to open.
std::unique_ptr<Snapshot> loadSnapshot(sqlite3 *db, const DatabasePlace &place, const QString &table,
                                       const std::vector<Snapshot::ColumnSpec> &specs)
{
    try {
        return Snapshot::load(
            db, [&place] { return openConnection(place); }, table, specs);
    } catch (const EDatabaseError &e) {
        place.cannotOpen(e.Message());
    }
}

// The fields bound to the table's columns by name, each of a kind that fits
// its column; fail(text) throws for the first that is missing or does not fit.
template <typename Fail> std::vector<Snapshot::ColumnSpec>
bindColumns(const std::vector<FieldShape> &fields, const std::vector<std::pair<QString, QString>> &columns, Fail &&fail)
{
    std::vector<Snapshot::ColumnSpec> specs;
    for (const FieldShape &field : fields) {
        const auto column =
            std::find_if(columns.begin(), columns.end(), [&](const auto &c) { return sameName(c.first, field.name); });
        if (column == columns.end())
            fail(QStringLiteral("Field '%1' not found").arg(field.name));
        const QString expected = fieldKind(field.type);
        const QString actual = columnKind(column->second);
        const bool fits = field.type == TFieldType::ftAutoInc ? actual == u"Integer" : actual == u"WideString";
        if (!fits)
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(column->first, expected, actual));
        specs.push_back(
            {column->first, field.type == TFieldType::ftAutoInc ? Snapshot::Kind::Integer : Snapshot::Kind::Text});
    }
    return specs;
}

// Whether the open file holds exactly these bytes.
bool holds(int fd, const QByteArray &bytes)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size != bytes.size())
        return false;
    constexpr size_t kPiece = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (qint64 at = 0; at < bytes.size();) {
        const ssize_t n = ::pread(fd, buffer.get(), size_t(std::min<qint64>(kPiece, bytes.size() - at)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memcmp(buffer.get(), bytes.constData() + at, size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

// A database's bytes and the rows it holds, made ready ahead of its opening.
struct ReadingAhead {
    QByteArray image;
    std::future<CarriedRows> rows;
};

// At most one; a reading is waited for when taken or dropped, at the latest when the program ends.
ReadingAhead &readingAhead()
{
    static ReadingAhead reading;
    return reading;
}

}  // namespace

void TADOTable::ReadAhead(const QByteArray &image, const QByteArray &rows)
{
    ReadingAhead &reading = readingAhead();
    reading = {};
    try {
        reading.rows = std::async(std::launch::async, [image, rows] { return CarriedRows::fromBytes(image, rows); });
        reading.image = image;
    } catch (const std::system_error &) {
        // No thread: the file is read at opening, as without.
    }
}

QByteArray TADOTable::RowsImage() const
{
    CheckActive();
    QFile file;
    if (!file.open(lockFd_.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        Fail(file.errorString());
    const QByteArray database = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(file.errorString());
    const CarriedRows carried{CarriedRows::fingerprint(database), TableName, Shape(), openTable_, openSpecs_, nullptr};
    return carried.toBytes(*snapshot_);
}

TADOTable::TADOTable(QObject *owner) : QObject(owner)
{
    // Without its engine the table cannot exist at all: the window cannot be built.
    // Nothing reads SQLite's memory statistics: keeping them would take one
    // lock for every allocation of every connection, the snapshot's readers'
    // included. Too late once the engine runs, which is then no harm.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_initialize() != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("The SQLite database engine cannot be initialised"));
}

TADOTable::~TADOTable() { Release(); }

int TADOTable::AddField(TField *field)
{
    fields_.emplace_back(field);
    return int(fields_.size()) - 1;
}

void TADOTable::Fail(const QString &text) const
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(objectName(), text));
}

void TADOTable::CheckActive() const
{
    if (!Active())
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

TField *TADOTable::FindField(const QString &name) const
{
    for (const auto &field : fields_)
        if (sameName(field->FieldName(), name))
            return field.get();
    return nullptr;
}

TField *TADOTable::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    Fail(QStringLiteral("Field '%1' not found").arg(name));
}

void TADOTable::SetActive(bool active)
{
    if (active == Active())
        return;
    if (!active) {
        Release();
        sort_.clear();
        sortColumn_ = -1;
        emit ViewChanged();
        return;
    }
    try {
        OpenDatabase();
        BuildView(filtered_ ? Conditions(filter_) : std::vector<Snapshot::Condition>());
    } catch (...) {
        Release();
        throw;
    }
    emit ViewChanged();
}

void TADOTable::OpenDatabase()
{
    // Taken by this opening whatever comes of it: rows read ahead are let go
    // once the opening ends, unless they become the table's.
    ReadingAhead ahead = std::exchange(readingAhead(), {});
    const std::vector<FieldShape> fields = Shape();
    const DatabasePlace place = parseConnection(ConnectionString);
    lockFd_ = lockFile(place);
    db_ = openDatabase(place);
    openTable_ = findTable(db_.get(), place, TableName);
    openSpecs_ =
        bindColumns(fields, tableColumns(db_.get(), place, openTable_), [this](const QString &text) { Fail(text); });
    // The same bytes opened as the same table give the same rows. Only a
    // read-only connection reads the file as it is, whatever lies beside it.
    if (ahead.rows.valid() && place.readOnly && holds(lockFd_.get(), ahead.image)) {
        CarriedRows read = ahead.rows.get();
        if (read.snapshot && read.tableName == TableName && read.fields == fields && read.table == openTable_
            && read.specs == openSpecs_)
            snapshot_ = std::move(read.snapshot);
    }
    rowsReadAhead_ = snapshot_ != nullptr;
    if (!snapshot_)
        snapshot_ = loadSnapshot(db_.get(), place, openTable_, openSpecs_);
}

std::vector<FieldShape> TADOTable::Shape() const
{
    std::vector<FieldShape> shape;
    for (const auto &field : fields_)
        shape.push_back({field->FieldName(), field->DataType()});
    return shape;
}

void TADOTable::Release()
{
    snapshot_.reset();
    rowsReadAhead_ = false;
    openTable_.clear();
    openSpecs_.clear();
    ownedView_ = {};
    wholeView_ = false;
    view_ = {};
    current_ = -1;
    activeRecord_ = FollowCurrent;
    db_.reset();
    lockFd_.reset();
}

int TADOTable::ResolveColumn(const QString &name) const
{
    for (int i = 0; i < int(fields_.size()); ++i)
        if (sameName(fields_[i]->FieldName(), name))
            return i;
    return -1;
}

std::vector<Snapshot::Condition> TADOTable::Conditions(const QString &filter) const
{
    std::vector<Snapshot::Condition> conditions;
    for (const FilterLanguage::Clause &clause : FilterLanguage::parseFilter(filter)) {
        const int column = ResolveColumn(clause.column);
        if (column < 0)
            throw EDatabaseError(
                QStringLiteral("Filter not accepted: there is no column '%1': %2").arg(clause.column, filter));
        conditions.push_back({column, clause.match, clause.value});
    }
    return conditions;
}

void TADOTable::BuildView(const std::vector<Snapshot::Condition> &conditions)
{
    ownedView_ = {};
    wholeView_ = conditions.empty();
    if (!wholeView_) {
        ownedView_ = snapshot_->select(conditions);
        wholeView_ = ownedView_.size() == snapshot_->rowCount();
        if (wholeView_)
            ownedView_ = {};
        else if (sortColumn_ >= 0)
            snapshot_->order(ownedView_, sortColumn_);
    }
    ShowView();
    current_ = view_.empty() ? -1 : 0;
}

void TADOTable::ShowView()
{
    if (wholeView_)
        view_ = sortColumn_ < 0 ? snapshot_->allRows() : snapshot_->sortedRows(sortColumn_);
    else
        view_ = ownedView_;
}

int TADOTable::RecordCount() const
{
    CheckActive();
    return int(view_.size());
}

void TADOTable::SetFilter(const QString &filter)
{
    if (filter == filter_)
        return;
    if (!Active() || !filtered_) {
        filter_ = filter;
        return;
    }
    const auto conditions = Conditions(filter);
    filter_ = filter;
    BuildView(conditions);
    emit ViewChanged();
}

void TADOTable::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    const auto conditions = filtered ? Conditions(filter_) : std::vector<Snapshot::Condition>();
    filtered_ = filtered;
    BuildView(conditions);
    emit ViewChanged();
}

void TADOTable::SetSort(const QString &sort)
{
    CheckActive();
    const FilterLanguage::SortKey key = FilterLanguage::parseSort(sort);
    int column = -1;
    if (!key.column.isEmpty() && (column = ResolveColumn(key.column)) < 0)
        throw EDatabaseError(QStringLiteral("Sort not accepted: there is no column '%1': %2").arg(key.column, sort));

    const int currentRow = current_ >= 0 ? int(view_[current_]) : -1;
    sort_ = sort;
    sortColumn_ = column;
    if (!wholeView_)
        snapshot_->order(ownedView_, sortColumn_);
    ShowView();
    // The current entry stays the same entry, now at its new place.
    if (currentRow >= 0)
        current_ = int(snapshot_->placeInView(view_, uint32_t(currentRow), sortColumn_));
    emit ViewChanged();
}

void TADOTable::Next()
{
    CheckActive();
    if (current_ >= 0 && current_ + 1 < int(view_.size())) {
        ++current_;
        emit CurrentChanged();
    }
}

void TADOTable::Prior()
{
    CheckActive();
    if (current_ > 0) {
        --current_;
        emit CurrentChanged();
    }
}

void TADOTable::SetRecNo(int viewIndex)
{
    CheckActive();
    if (viewIndex < 0 || viewIndex >= int(view_.size()) || viewIndex == current_)
        return;
    current_ = viewIndex;
    emit CurrentChanged();
}

QString TADOTable::ViewText(int viewIndex, int fieldIndex) const
{
    if (viewIndex < 0 || viewIndex >= int(view_.size()))
        return {};
    return snapshot_->text(view_[viewIndex], fieldIndex);
}

int TADOTable::SetActiveRecord(int viewIndex) { return std::exchange(activeRecord_, viewIndex); }

QString TADOTable::FocusedText(int fieldIndex) const
{
    return ViewText(activeRecord_ == FollowCurrent ? current_ : activeRecord_, fieldIndex);
}

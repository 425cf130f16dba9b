/*
 * Builds an SQLite database under a temporary name and renames it to the destination once the
 * rows, the index and the transaction are complete. The constructor creates the table, opens one
 * transaction and prepares the insert that add() reuses for each entry. commit() ends the
 * transaction, closes the database and renames the file, so add() must not follow it: the
 * statement and the connection are gone by then. SQLite errors pass through fail(), which puts the
 * temporary path before SQLite's message.
 */
#include "DirectoryWriter.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The program binds its fields by these names and declared types; the widths
// record the texts' maximum lengths.
constexpr const char *createTable = R"(CREATE TABLE "Общий" (
  "Код" INTEGER PRIMARY KEY,
  "ФАМИЛИЯ" VARCHAR(60),
  "УЛИЦА" VARCHAR(60),
  "ДОМ" VARCHAR(4),
  "КВАРТИРА" VARCHAR(4),
  "ТЕЛЕФОН" VARCHAR(6),
  "ПРИМЕЧАНИЕ" VARCHAR(2),
  "ДОЛЖНОСТЬ" VARCHAR(70)
))";

constexpr const char *createIndex = R"(CREATE UNIQUE INDEX "PrimaryKey" ON "Общий"("Код"))";

constexpr const char *insertEntry = R"(INSERT INTO "Общий" VALUES (?, ?, ?, ?, ?, ?, ?, ?))";

void removeIfPresent(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error)
        throw std::runtime_error(path.string() + ": cannot remove: " + error.message());
}

}  // namespace

void DirectoryWriter::CloseDatabase::operator()(sqlite3 *db) const { sqlite3_close(db); }

void DirectoryWriter::FinalizeStatement::operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }

DirectoryWriter::TemporaryFile::TemporaryFile(std::filesystem::path path) : path(std::move(path))
{
    // The parameter of the same name has been moved from, so the member must be named through
    // this.
    removeIfPresent(this->path);
}

DirectoryWriter::TemporaryFile::~TemporaryFile()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

DirectoryWriter::DirectoryWriter(std::filesystem::path destination)
    : destination_(std::move(destination)), temporary_(destination_.string() + ".tmp")
{
    removeIfPresent(destination_);

    sqlite3 *db = nullptr;
    const int opened =
        sqlite3_open_v2(temporary_.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still hand back a connection. Taking ownership before the check lets
    // fail() read its message and gets it closed.
    db_.reset(db);
    if (opened != SQLITE_OK)
        fail("cannot create");

    // No journal and no syncing: an interrupted build throws the temporary file away anyway.
    execute("PRAGMA page_size = 4096");
    execute("PRAGMA journal_mode = OFF");
    execute("PRAGMA synchronous = OFF");
    execute("PRAGMA locking_mode = EXCLUSIVE");
    // A negative size is in KiB, so this allows 64 MiB of pages.
    execute("PRAGMA cache_size = -65536");
    execute(createTable);
    execute("BEGIN");

    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db_.get(), insertEntry, -1, &insert, nullptr) != SQLITE_OK)
        fail("cannot prepare the insert");
    insert_.reset(insert);
}

// Members are destroyed in reverse order of declaration: the statement is finalized, the
// connection closed, and then the temporary file removed.
DirectoryWriter::~DirectoryWriter() = default;

void DirectoryWriter::add(const DirectoryEntry &entry)
{
    if (const auto problem = widthProblem(entry))
        throw std::logic_error("Код " + std::to_string(entry.code) + ": " + *problem);

    sqlite3_stmt *insert = insert_.get();
    sqlite3_bind_int64(insert, 1, entry.code);
    for (std::size_t i = 0; i < entry.texts.size(); ++i) {
        const Text &text = entry.texts[i];
        // Parameters count from 1 and the first is the code, so texts[0] binds to 2 and texts[6]
        // to 8.
        const int parameter = static_cast<int>(i) + 2;
        if (text.isNull)
            sqlite3_bind_null(insert, parameter);
        else
            sqlite3_bind_text(insert, parameter, text.value.data(), static_cast<int>(text.value.size()), SQLITE_STATIC);
    }
    const int stepped = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (stepped != SQLITE_DONE)
        fail("cannot insert Код " + std::to_string(entry.code));
}

void DirectoryWriter::commit()
{
    // Building the index once after the rows is much faster than keeping it up to date.
    execute(createIndex);
    execute("COMMIT");
    // sqlite3_close refuses with SQLITE_BUSY while a statement is still open.
    insert_.reset();
    sqlite3 *db = db_.release();
    if (sqlite3_close(db) != SQLITE_OK) {
        // Ownership returns so that fail() has a connection to ask for the reason.
        db_.reset(db);
        fail("cannot close");
    }

    std::error_code error;
    std::filesystem::rename(temporary_.path, destination_, error);
    if (error)
        throw std::runtime_error(destination_.string() + ": cannot move into place: " + error.message());
    // An empty path tells the destructor of TemporaryFile that nothing is left to remove.
    temporary_.path.clear();
}

void DirectoryWriter::execute(const char *sql)
{
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(std::string("cannot execute ") + sql);
}

void DirectoryWriter::fail(const std::string &what) const
{
    const char *reason = db_ ? sqlite3_errmsg(db_.get()) : "out of memory";
    throw std::runtime_error(temporary_.path.string() + ": " + what + ": " + reason);
}

#pragma once

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The one owner of an SQLite connection and of a prepared statement: each is
// closed (finalised) once, when its owner goes or is reset.
struct SqliteClose {
    void operator()(sqlite3 *db) const noexcept;
};
struct SqliteFinalize {
    void operator()(sqlite3_stmt *stmt) const noexcept;
};

using SqliteConnection = std::unique_ptr<sqlite3, SqliteClose>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

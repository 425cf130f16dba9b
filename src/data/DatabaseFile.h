#pragma once

#include "SqliteHandles.h"

#include <QString>

// Opens an SQLite database file as sqlite3_open_v2 does, and returns its
// result code; db owns the connection, a failed one too (it holds the
// message). Read-only, the file is read as it stands: the program holds it by
// its own lock and nobody writes it, so no journal, WAL or shared-memory file
// beside it is consulted or created (a stray one left by a crash would
// otherwise make every opening fail).
int openDatabaseFile(const QString &path, bool readOnly, SqliteConnection &db);

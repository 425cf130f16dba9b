#include "DatabaseFile.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

namespace {

int open(const QByteArray &name, int flags, SqliteConnection &db)
{
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &handle, flags, nullptr);
    db.reset(handle);
    return rc;
}

}  // namespace

int openDatabaseFile(const QString &path, bool readOnly, SqliteConnection &db)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // "./" keeps a relative name from being read as a special name (":memory:").
    const QByteArray name = nativePath.startsWith('/') ? nativePath : "./" + nativePath;
    // Each connection is used by one thread at a time: SQLite's own locking would only cost.
    if (!readOnly)
        return open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db);
    // "file:" plus an absolute path would take a leading "//" for a host.
    const QByteArray uri =
        (name.startsWith('/') ? "file://" : "file:") + QUrl::toPercentEncoding(name, "/") + "?immutable=1";
    return open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, db);
}

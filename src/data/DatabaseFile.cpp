#include "DatabaseFile.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

int OpenDatabaseFile(const QString &path, bool readOnly, sqlite3 **db)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // "./" keeps a relative name from being read as a special name (":memory:").
    const QByteArray name = nativePath.startsWith('/') ? nativePath : "./" + nativePath;
    // Each connection is used by one thread at a time: SQLite's own locking would only cost.
    if (!readOnly)
        return sqlite3_open_v2(name.constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // "file:" plus an absolute path would take a leading "//" for a host.
    const QByteArray uri = (name.startsWith('/') ? "file://" : "file:") + QUrl::toPercentEncoding(name, "/")
                         + "?immutable=1";
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
}

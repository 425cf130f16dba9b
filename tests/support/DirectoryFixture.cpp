/*
 * Makes SQLite files for the tests, and tables set up to read them. The standard schema is
 * generated from the DirectoryFields list, so its columns follow the names, order and widths
 * declared there. Write puts the rows in a file; MakeTable only configures a table for such a path
 * and leaves opening it to the caller.
 */
#include "DirectoryFixture.h"

#include "DirectoryFields.h"
#include "TADOTable.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace DirectoryFixture {

namespace {
// The table "Общий" with the columns the window binds, as wide as the directory's own.
QByteArray MakeStandardSchema()
{
    QStringList columns;
    for (const DirectoryField &field : DirectoryFields)
        columns << (field.type == TFieldType::ftAutoInc
                        ? QStringLiteral("\"%1\" INTEGER PRIMARY KEY").arg(field.name)
                        : QStringLiteral("\"%1\" VARCHAR(%2)").arg(field.name).arg(field.width));
    return QStringLiteral("CREATE TABLE \"Общий\" (%1)").arg(columns.join(QStringLiteral(", "))).toUtf8();
}

void Check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db)))));
}
}  // namespace

const char *StandardSchema()
{
    // Static, so that the returned pointer stays valid after the call; the text is built once.
    static const QByteArray schema = MakeStandardSchema();
    return schema.constData();
}

void Write(const QString &path, const std::vector<Row> &rows, const char *schema)
{
    // A file left from an earlier call would already hold the table, and CREATE TABLE would fail.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    Check(db, sqlite3_exec(db, schema, nullptr, nullptr, nullptr), "schema");
    // One transaction for all the rows; otherwise SQLite would commit each insert separately.
    Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    for (const Row &row : rows) {
        QStringList values;
        // A null string is stored as NULL and an empty one as '', so a case can have either. О'Н
        // is written as 'О''Н'.
        for (const QString &v : row)
            values << (v.isNull() ? QStringLiteral("NULL")
                                  : u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'');
        // The leading NULL makes SQLite number the INTEGER PRIMARY KEY itself; the row supplies
        // the remaining columns in schema order.
        const QByteArray sql = QStringLiteral("INSERT INTO \"Общий\" VALUES (NULL,%1)").arg(values.join(u',')).toUtf8();
        Check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), "insert");
    }
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
}

QString ConnectionStringFor(const QString &path)
{
    return QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Read;Persist Security Info=False").arg(path);
}

std::unique_ptr<TADOTable> MakeTable(const QString &path)
{
    auto table = std::make_unique<TADOTable>();
    table->setObjectName(QStringLiteral("ADOTable1"));
    table->ConnectionString = ConnectionStringFor(path);
    table->TableName = DirectoryTableName.toString();
    table->CursorType = TCursorType::ctStatic;
    AddDirectoryFields(table.get());
    return table;
}

}  // namespace DirectoryFixture

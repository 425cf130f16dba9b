#include "DirectoryFixture.h"

#include "TADOTable.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace DirectoryFixture {

const char *const StandardSchema = R"(CREATE TABLE "Общий" (
    "Код" INTEGER PRIMARY KEY, "ФАМИЛИЯ" VARCHAR(60), "УЛИЦА" VARCHAR(60), "ДОМ" VARCHAR(4),
    "КВАРТИРА" VARCHAR(4), "ТЕЛЕФОН" VARCHAR(6), "ПРИМЕЧАНИЕ" VARCHAR(2), "ДОЛЖНОСТЬ" VARCHAR(70)))";

namespace {
void Check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db)))));
}
}  // namespace

void Write(const QString &path, const std::vector<Row> &rows, const char *schema)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    Check(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    Check(db, sqlite3_exec(db, schema, nullptr, nullptr, nullptr), "schema");
    Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    for (const Row &row : rows) {
        QStringList values;
        for (const QString &v : row)
            values << (v.isNull() ? QStringLiteral("NULL") : u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'');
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
    table->TableName = QStringLiteral("общий");
    table->CursorType = TCursorType::ctStatic;
    new TAutoIncField(table.get(), QStringLiteral("Код"));
    new TWideStringField(table.get(), QStringLiteral("ФАМИЛИЯ"), 50);
    new TWideStringField(table.get(), QStringLiteral("УЛИЦА"), 50);
    new TWideStringField(table.get(), QStringLiteral("ДОМ"), 5);
    new TWideStringField(table.get(), QStringLiteral("КВАРТИРА"), 5);
    new TWideStringField(table.get(), QStringLiteral("ТЕЛЕФОН"), 7);
    new TWideStringField(table.get(), QStringLiteral("ПРИМЕЧАНИЕ"), 1);
    new TWideStringField(table.get(), QStringLiteral("ДОЛЖНОСТЬ"), 70);
    return table;
}

}  // namespace DirectoryFixture

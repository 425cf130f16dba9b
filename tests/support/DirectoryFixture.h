#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TADOTable;

// Small directory databases made by the tests, for cases that need odd data.
namespace DirectoryFixture {

// ФАМИЛИЯ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН, ПРИМЕЧАНИЕ, ДОЛЖНОСТЬ; Код is numbered 1.. in order.
using Row = QStringList;

// The table "Общий" with the eight columns, as CREATE TABLE.
const char *StandardSchema();

// Writes the database; schema is the CREATE TABLE statement (the standard
// one unless a case needs another). Fails the test on error.
void Write(const QString &path, const std::vector<Row> &rows, const char *schema = StandardSchema());

// A table set up as the main window sets up ADOTable1, on the given file.
std::unique_ptr<TADOTable> MakeTable(const QString &path);

QString ConnectionStringFor(const QString &path);

}  // namespace DirectoryFixture

#pragma once

#include "Snapshot.h"
#include "TField.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// A field as a table is made with it.
struct FieldShape {
    QString name;
    TFieldType type;
    bool operator==(const FieldShape &) const = default;
};

// The rows a table read, with what it was opened as and a fingerprint of the
// database it read them from, as bytes carried from one run to another: the
// build reads them once, a start takes them back.
struct CarriedRows {
    quint64 database = 0;
    QString tableName;  // as the table asked for it
    std::vector<FieldShape> fields;
    QString table;  // as the database names it
    std::vector<Snapshot::ColumnSpec> specs;
    std::unique_ptr<Snapshot> snapshot;  // none when the bytes are not such rows

    // Tells one database's bytes from another's: any one word changed changes it.
    static quint64 fingerprint(QByteArrayView database);

    // With the rows read, which the table keeps.
    QByteArray toBytes(const Snapshot &rows) const;
    // The rows, when they were read from the database `image`; else no snapshot.
    static CarriedRows fromBytes(QByteArrayView image, const QByteArray &bytes);
};

/*
 * Packs a table's rows and shape into bytes and takes them back only for the same database.
 * toBytes writes a header, then the snapshot's own bytes; fromBytes reads the header in the same
 * order, so both must change together. Callers must test the snapshot, since the other members may
 * be filled without it.
 */
#include "CarriedRows.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace {
const char kMagic[] = "Vekora rows 1";
}  // namespace

quint64 CarriedRows::fingerprint(QByteArrayView database)
{
    constexpr quint64 kPrime = 0x100000001b3u;
    quint64 hash = 0xcbf29ce484222325u ^ quint64(database.size());
    qsizetype at = 0;
    // Whole 8-byte words go first, then the tail byte by byte: 19 bytes make two words and three
    // single bytes. Multiplying by an odd number loses nothing modulo 2^64, so a difference in one
    // word survives to the end.
    for (; at + 8 <= database.size(); at += 8) {
        quint64 word;
        std::memcpy(&word, database.data() + at, sizeof word);
        hash = (hash ^ word) * kPrime;
    }
    for (; at < database.size(); ++at)
        hash = (hash ^ quint8(database[at])) * kPrime;
    return hash;
}

QByteArray CarriedRows::toBytes(const Snapshot &rows) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QByteArray(kMagic) << database << tableName << quint32(fields.size());
    for (const FieldShape &field : fields)
        out << field.name << qint32(field.type);
    out << table << quint32(specs.size());
    for (const Snapshot::ColumnSpec &spec : specs)
        out << spec.name << qint32(spec.kind);
    return bytes + rows.toBytes();
}

CarriedRows CarriedRows::fromBytes(QByteArrayView image, const QByteArray &bytes)
{
    constexpr quint32 kMostColumns = 1024;
    CarriedRows read;
    QDataStream in(bytes);
    QByteArray magic;
    quint32 count = 0;
    in >> magic >> read.database >> read.tableName >> count;
    // The count is checked before the loop, which bounds it at 1024 passes even for damaged bytes.
    if (in.status() != QDataStream::Ok || magic != kMagic || count > kMostColumns
        || read.database != fingerprint(image))
        return {};
    for (quint32 i = 0; i < count; ++i) {
        FieldShape field;
        qint32 type = 0;
        in >> field.name >> type;
        field.type = TFieldType(type);
        read.fields.push_back(field);
    }
    in >> read.table >> count;
    if (in.status() != QDataStream::Ok || count > kMostColumns)
        return {};
    for (quint32 i = 0; i < count; ++i) {
        Snapshot::ColumnSpec spec;
        qint32 kind = 0;
        in >> spec.name >> kind;
        spec.kind = Snapshot::Kind(kind);
        read.specs.push_back(spec);
    }
    if (in.status() != QDataStream::Ok)
        return {};
    // The stream stands just past the last spec, where the snapshot's bytes begin.
    read.snapshot = Snapshot::fromBytes(QByteArrayView(bytes).sliced(in.device()->pos()));
    if (read.snapshot && read.snapshot->columnCount() != int(read.specs.size()))
        read.snapshot.reset();
    return read;
}

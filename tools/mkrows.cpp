// Reads the directory from its database as the window's table does, and
// writes the rows read, which the program carries and takes at start-up
// instead of reading them again.
//   mkrows --db FILE --out FILE
#include "DirectoryFields.h"
#include "Exceptions.h"
#include "TADOTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QString db, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--db") == 0)
            db = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
        else if (std::strcmp(argv[i], "--out") == 0)
            out = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
    }
    if (db.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: mkrows --db FILE --out FILE\n");
        return 2;
    }
    // The connection string takes the name as it stands: no folder with a ';' gets into it.
    if (!QDir::setCurrent(QFileInfo(db).absolutePath())) {
        std::fprintf(stderr, "mkrows: cannot enter the folder of %s\n", qPrintable(db));
        return 1;
    }
    try {
        TADOTable table;
        table.setObjectName(QStringLiteral("ADOTable1"));
        table.ConnectionString =
            QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Read").arg(QFileInfo(db).fileName());
        table.TableName = DirectoryTableName.toString();
        AddDirectoryFields(&table);
        table.Open();
        QSaveFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(table.RowsImage()) < 0 || !file.commit()) {
            std::fprintf(stderr, "mkrows: cannot write %s: %s\n", qPrintable(out), qPrintable(file.errorString()));
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "mkrows: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}

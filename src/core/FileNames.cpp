#include "FileNames.h"

#include <QDir>
#include <QFile>

#include <climits>

#include <unistd.h>

namespace {

QString currentDirectoryName()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer))
        return QFile::decodeName(buffer);
    // getcwd fails once the directory is gone; the kernel still knows its last
    // name, and marks it.
    const ssize_t length = ::readlink("/proc/self/cwd", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    QString name = QFile::decodeName(QByteArray(buffer, length));
    const QLatin1String removed(" (deleted)");
    if (name.endsWith(removed))
        name.chop(removed.size());
    return name.startsWith(u'/') ? name : QString();
}

}  // namespace

QString ExpandFileName(const QString &fileName)
{
    // Not QFileInfo: it takes a name that begins with ':' for a resource's.
    if (fileName.startsWith(u'/'))
        return QDir::cleanPath(fileName);
    const QString directory = currentDirectoryName();
    if (directory.isEmpty())
        return QDir::cleanPath(fileName);
    return QDir::cleanPath(directory + u'/' + fileName);
}

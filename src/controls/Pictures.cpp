#include "Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Told the format, the reader no longer checks that the file is there.
bool prepare(QImageReader &reader)
{
    if (!QFile::exists(reader.fileName()))
        return false;
    reader.setFormat(QFileInfo(reader.fileName()).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return true;
}

}  // namespace

QString pictureFileFor(const QString &file, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return file;
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot <= file.lastIndexOf(u'/'))
        return file;
    QString scaled = file;
    scaled.insert(dot, QStringLiteral("@2x"));
    return QFile::exists(scaled) ? scaled : file;
}

QImage readPicture(const QString &file)
{
    // The reader gives a "@2x" file's image its ratio of 2.
    QImageReader reader(file);
    return prepare(reader) ? reader.read() : QImage();
}

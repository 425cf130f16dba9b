#pragma once

#include <QImage>
#include <QString>

// The artwork's picture files. A screen scaled by more than 1 takes
// "name@2x.png" beside "name.png" where there is one.
QString pictureFileFor(const QString &file, qreal devicePixelRatio);

// Read in the format the file's suffix names. Left to guess, Qt would load
// every image plugin installed to ask each whether it knows the file.
QImage readPicture(const QString &file);

/*
 * Decodes a picture on a background thread and paints it from a cached pixmap. SetPicture starts
 * the read for the current pixel ratio; the first paint collects the result, and later paints
 * reuse it until the wanted file changes.
 */
#include "TImage.h"

#include "Pictures.h"

#include <QPainter>

#include <system_error>

TImage::TImage(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

TImage::~TImage()
{
    if (pending_.valid())
        pending_.wait();
}

void TImage::SetPicture(const QString &resource)
{
    if (pending_.valid())
        pending_.wait();
    picture_ = resource;
    pixmap_ = QPixmap();
    pixmapFile_.clear();
    pendingFile_ = pictureFileFor(resource, devicePixelRatioF());
    try {
        pending_ = std::async(std::launch::async, readPicture, pendingFile_);
    } catch (const std::system_error &) {
        pending_ = std::future<QImage>();  // no thread to spare: decoded when first drawn
    }
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    const QString file = pictureFileFor(picture_, devicePixelRatioF());
    if (file != pixmapFile_) {
        // get() uses the future up. When the pixel ratio has changed since SetPicture, the file
        // names differ and the picture is read here instead.
        const QImage image = pending_.valid() && pendingFile_ == file ? pending_.get() : readPicture(file);
        pixmap_ = QPixmap::fromImage(image);
        pixmapFile_ = file;
    }
    if (pixmap_.isNull())
        return;
    // At the picture's own size: a "@2x" file's pixmap has the ratio 2.
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

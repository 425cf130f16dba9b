#pragma once

#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

// A picture drawn at its own size at the top-left corner; the rest of the
// control shows its parent. On a screen scaled by 2 the picture is drawn from
// "name@2x.png" beside "name.png" where there is one, so it stays sharp.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)
public:
    explicit TImage(QWidget *parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    QString Picture() const { return picture_; }
    void SetPicture(const QString &resource)
    {
        picture_ = resource;
        // QIcon takes the file's versions for other scales by itself.
        versions_ = QIcon(resource);
        size_ = QImageReader(resource).size();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (versions_.isNull() || size_.isEmpty())
            return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, versions_.pixmap(size_, devicePixelRatioF()));
    }

private:
    QString picture_;
    QIcon versions_;
    QSize size_;
};

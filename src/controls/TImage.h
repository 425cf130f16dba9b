#pragma once

#include <QPixmap>
#include <QWidget>

#include <future>

// A picture drawn at its own size at the top-left corner; the rest of the
// control shows its parent. On a screen scaled by 2 the picture is drawn from
// "name@2x.png" beside "name.png" where there is one, so it stays sharp.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)
public:
    explicit TImage(QWidget *parent = nullptr);
    ~TImage() override;

    QString Picture() const { return picture_; }
    void SetPicture(const QString &resource);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString picture_;
    // The file the window's screen takes, decoded on a thread of its own
    // while the window is made: it is wanted only once the window shows.
    QString pendingFile_;
    std::future<QImage> pending_;
    QString pixmapFile_;
    QPixmap pixmap_;
};

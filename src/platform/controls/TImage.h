#pragma once

#include <QLabel>
#include <QPixmap>

// A picture drawn at its own size at the top-left corner; the rest of the
// control shows its parent.
class TImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)
public:
    explicit TImage(QWidget *parent = nullptr) : QLabel(parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QString Picture() const { return picture_; }
    void SetPicture(const QString &resource)
    {
        picture_ = resource;
        setPixmap(QPixmap(resource));
    }

private:
    QString picture_;
};

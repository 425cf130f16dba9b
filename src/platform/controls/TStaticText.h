#pragma once

#include <QLabel>

// A one-line text in a frame; setting its caption replaces the whole line.
class TStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TStaticText(QWidget *parent = nullptr) : QLabel(parent) {}

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
};

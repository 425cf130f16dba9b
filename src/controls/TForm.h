#pragma once

#include "Events.h"
#include "TColor.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

// A top-level window. Its handlers run through the application's guard:
// OnCreate once every component exists, OnDestroy before any of them goes,
// OnResize at every size change (and once before the first paint), OnActivate
// at the window's first activation.
//
// Children carry their anchors as the property "Anchors" ("akLeft,akTop,
// akRight,akBottom"): an anchored edge keeps its distance to that edge of the
// window as it was when the layout was made.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
public:
    explicit TForm(QWidget *parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    QString FontName() const { return fontName_; }
    void SetFontName(const QString &name);
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);
    // Where the window's outer corner, frame included, stands on the screen.
    int Left() const { return x(); }
    void SetLeft(int left);
    int Top() const { return y(); }
    void SetTop(int top);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnResize;
    TNotifyEvent OnActivate;

    void DoCreate();
    void DoDestroy();

protected:
    // Call once the layout is built: records where every anchored child stands.
    void LayoutDone();

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Anchored {
        QWidget *control;
        QRect designed;
        bool left, top, right, bottom;
    };
    std::vector<Anchored> anchored_;
    QSize designedClient_;
    TColor color_ = clWhite;
    QString fontName_ = QStringLiteral("MS Sans Serif");
    int fontHeight_ = -11;
    bool destroyed_ = false;
    bool activated_ = false;
};

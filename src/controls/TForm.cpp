/*
 * Keeps a window's colour and font, raises its events and re-places anchored children when its
 * size changes. LayoutDone stores the window's size and each anchored child's rectangle, and
 * resizeEvent works out the new rectangles from those. Until LayoutDone has run the list is empty
 * and no child moves.
 */
#include "TForm.h"

#include "Appearance.h"
#include "Fonts.h"
#include "TApplication.h"

#include <QEvent>
#include <QResizeEvent>

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    SetFontHeight(fontHeight_);
}

void TForm::SetColor(TColor color)
{
    color_ = color;
    setPaletteColor(this, QPalette::Window, color);
}

void TForm::SetFontName(const QString &name)
{
    fontName_ = name;
    setFont(controlFont(fontName_, fontHeight_));
}

void TForm::SetFontHeight(int height)
{
    fontHeight_ = height;
    setFont(controlFont(fontName_, fontHeight_));
}

// Set by the layout before the window exists: moved then, its place is that
// of the outer corner, frame included, as the window system first shows it.
void TForm::SetLeft(int left) { move(left, y()); }
void TForm::SetTop(int top) { move(x(), top); }

void TForm::DoCreate()
{
    if (OnCreate)
        Application->Guard([&] { OnCreate(this); });
}

void TForm::DoDestroy()
{
    if (destroyed_)
        return;
    // Set before the handler runs, so a DoDestroy call made from inside it returns at once.
    destroyed_ = true;
    if (OnDestroy)
        Application->Guard([&] { OnDestroy(this); });
}

void TForm::LayoutDone()
{
    designedClient_ = size();
    anchored_.clear();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString anchors = child->property("Anchors").toString();
        if (anchors.isEmpty())
            continue;
        anchored_.push_back({child, child->geometry(), anchors.contains(u"akLeft"), anchors.contains(u"akTop"),
                             anchors.contains(u"akRight"), anchors.contains(u"akBottom")});
    }
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int dx = width() - designedClient_.width();
    const int dy = height() - designedClient_.height();
    for (const Anchored &a : anchored_) {
        // Starts from the designed rectangle, not the current one, so repeated resizes add up no
        // error. Designed 400 wide and now 500, dx is 100: a child at left 300 and 80 wide moves
        // to 400 with akRight alone, or widens to 180 with akLeft as well.
        QRect r = a.designed;
        if (a.right && a.left)
            r.setWidth(r.width() + dx);
        else if (a.right)
            r.moveLeft(r.left() + dx);
        if (a.bottom && a.top)
            r.setHeight(r.height() + dy);
        else if (a.bottom)
            r.moveTop(r.top() + dy);
        a.control->setGeometry(r);
    }
    if (OnResize)
        Application->Guard([&] { OnResize(this); });
}

bool TForm::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // Set even when no handler is there: one assigned after the first activation is not
        // called.
        activated_ = true;
        if (OnActivate)
            Application->Guard([&] { OnActivate(this); });
    }
    return result;
}

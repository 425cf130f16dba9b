#include "TColorDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace {

// Centred across the screen, a third of the spare height above, by the outer
// frame. The window system knows the frame only once it has framed the shown
// window (on X11, some moments after the window is mapped): until then the
// dialog stands by its size alone, and it is placed again, once, by the frame.
class Placement : public QObject {
public:
    Placement(QWidget *dialog, QScreen *screen) : dialog_(dialog), area_(screen->availableGeometry())
    {
        place();
        dialog_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == dialog_ && (event->type() == QEvent::Show || event->type() == QEvent::Move) && frameKnown()) {
            dialog_->removeEventFilter(this);
            place();
        }
        return false;
    }

private:
    bool frameKnown() const { return dialog_->windowHandle() && !dialog_->windowHandle()->frameMargins().isNull(); }

    void place()
    {
        const QSize frame = dialog_->frameGeometry().size();
        dialog_->move(area_.left() + (area_.width() - frame.width()) / 2,
                      area_.top() + (area_.height() - frame.height()) / 3);
    }

    QWidget *dialog_;
    QRect area_;
};

}  // namespace

TColorDialog::TColorDialog(QObject *owner) : QObject(owner)
{
    // Unset custom colours show as white, as the chooser shows a fresh slot.
    CustomColors.fill(clWhite);
}

bool TColorDialog::Execute()
{
    // Qt keeps one set of custom colours for all its dialogs: hand ours over
    // at every opening, so a cancelled opening leaves nothing behind.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, colorToQColor(CustomColors[size_t(i)]));
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    QColorDialog dialog(colorToQColor(Color), wasActive);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.adjustSize();
    std::optional<Placement> placement;
    // On the screen that shows the active window.
    if (QScreen *screen = wasActive ? wasActive->screen() : QApplication::primaryScreen())
        placement.emplace(&dialog, screen);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The window that was active before comes back, its focus where it was.
    if (wasActive)
        wasActive->activateWindow();
    if (!accepted)
        return false;
    Color = qColorToColor(dialog.selectedColor());
    for (int i = 0; i < 16; ++i)
        CustomColors[size_t(i)] = qColorToColor(QColorDialog::customColor(i));
    return true;
}

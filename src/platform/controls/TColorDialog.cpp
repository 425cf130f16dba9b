#include "TColorDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QScreen>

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
        QColorDialog::setCustomColor(i, ColorToQColor(CustomColors[size_t(i)]));
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    QColorDialog dialog(ColorToQColor(Color), wasActive);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.adjustSize();
    // Centred across the screen of the active window, a third of the spare height above it.
    if (QScreen *screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = dialog.frameSize();
        dialog.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 3);
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The window that was active before comes back, its focus where it was.
    if (wasActive)
        wasActive->activateWindow();
    if (!accepted)
        return false;
    Color = QColorToColor(dialog.selectedColor());
    for (int i = 0; i < 16; ++i)
        CustomColors[size_t(i)] = QColorToColor(QColorDialog::customColor(i));
    return true;
}

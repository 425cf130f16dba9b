#include "TApplication.h"

#include "Pictures.h"
#include "TForm.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>

TApplication *Application = nullptr;

QIcon TApplication::Icon()
{
    QIcon icon;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    for (const char *size : {"16", "32", "48"}) {
        const QString file = QStringLiteral(":/artwork/icon%1.png").arg(QLatin1String(size));
        // A size the artwork lacks reads as a null pixmap, which the icon leaves out.
        icon.addPixmap(QPixmap::fromImage(readPicture(file)));
        // The sharper version is wanted only where the screens are scaled.
        if (const QString scaled = pictureFileFor(file, ratio); scaled != file)
            icon.addPixmap(QPixmap::fromImage(readPicture(scaled)));
    }
    return icon;
}

TApplication::TApplication()
{
    Application = this;
    if (QCoreApplication *qt = QCoreApplication::instance())
        qt->installEventFilter(this);
    // Before any window exists, so that the first one (a start-up error box)
    // has it as well.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(Icon());
}

int TMsg::WheelDelta() const
{
    if (event->type() != QEvent::Wheel)
        return 0;
    const auto *wheel = static_cast<const QWheelEvent *>(event);
    const QPoint delta = wheel->angleDelta();
    // Qt's X11 platform hands a vertical turn made with Alt held over as a
    // horizontal one: it is the vertical turn all the same.
    if (wheel->modifiers() & Qt::AltModifier && delta.y() == 0)
        return delta.x();
    return delta.y();
}

bool TApplication::eventFilter(QObject *receiver, QEvent *event)
{
    // A modal dialog or message box runs its own loop, and an open popup menu
    // takes the input itself: the hook sees nothing meanwhile.
    if (!OnMessage || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    TMsg message{receiver, event};
    bool handled = false;
    // A message whose hook failed is not dispatched.
    if (!Guard([&] { OnMessage(message, handled); }))
        return true;
    return handled;
}

TApplication::~TApplication()
{
    DestroyMainForm();
    if (Application == this)
        Application = nullptr;
}

QString TApplication::WithFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void TApplication::HandleException(std::exception_ptr failure) noexcept
{
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            ShowException(e.Message());
        } catch (const std::exception &e) {
            ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ShowException(QStringLiteral("Unknown failure"));
        }
    } catch (...) {
        // Showing the box failed (out of memory): nothing more can be done.
    }
}

void TApplication::ShowException(const QString &message)
{
    if (terminated_)
        return;
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, Title, WithFullStop(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (mainForm_)
        mainForm_->close();
}

int TApplication::Run()
{
    if (mainForm_ && !terminated_) {
        mainForm_->show();
        QApplication::exec();
    }
    DestroyMainForm();
    return 0;
}

void TApplication::DestroyMainForm()
{
    if (!mainForm_)
        return;
    // The hook belongs to the window: it goes first, so nothing reaches a window being destroyed.
    OnMessage = nullptr;
    mainForm_->DoDestroy();
    mainForm_.reset();
    if (clearReference_)
        clearReference_();
}

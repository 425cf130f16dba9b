#pragma once

#include "Exceptions.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QEvent;
class QIcon;
class TForm;

// One message as the application's loop takes it: the event and the object it is for.
struct TMsg {
    QObject *receiver;
    QEvent *event;

    // The turn of the vertical wheel that the message carries, positive away
    // from the user; 0 when it carries none.
    int WheelDelta() const;
};
using TMessageEvent = std::function<void(TMsg &Msg, bool &Handled)>;

// The application object: its title heads the error boxes and is the main
// window's icon text, its icon (the telephone) is every window's from the
// first on, it creates and owns the main window, and every call from Qt into
// the system's own code (handlers, the message hook, FormCreate, FormDestroy)
// goes through Guard, so that no exception ever crosses a Qt frame.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    QString Title;
    // The telephone, at every size the artwork has: the application's icon,
    // and so that of every window without one of its own.
    static QIcon Icon();

    // Ends the run as a close of the main window would, from wherever it
    // stands: every box or dialog open is closed, the main window too, and
    // one not yet shown never is. From then on no failure opens a box, since
    // nobody is there to answer it.
    void Terminate();

    // The application-wide message hook: sees every event before its receiver
    // does; Handled = true consumes it.
    TMessageEvent OnMessage;

    // Runs code of the system's own; a failure is shown (EAbort silently) and
    // the program goes on. Returns whether the code completed.
    template <typename F> bool Guard(F &&code) noexcept
    {
        try {
            code();
            return true;
        } catch (...) {
            HandleException(std::current_exception());
            return false;
        }
    }

    void HandleException(std::exception_ptr failure) noexcept;
    void ShowException(const QString &message);

    // Creates the main window: its layout, then its OnCreate handler.
    template <typename Form> void CreateForm(Form *&reference)
    {
        auto form = std::make_unique<Form>();
        form->setWindowIconText(Title);
        reference = form.get();
        clearReference_ = [&reference] { reference = nullptr; };
        form->DoCreate();
        mainForm_ = std::move(form);
    }
    TForm *MainForm() const { return mainForm_.get(); }

    // Shows the main window and processes messages until it is closed; then
    // destroys it (OnDestroy first). Once terminated, only destroys it.
    int Run();
    void DestroyMainForm();

    // The message text as the error box shows it: a full stop is added when
    // the last character sorts after ".".
    static QString WithFullStop(const QString &message);

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    std::unique_ptr<TForm> mainForm_;
    std::function<void()> clearReference_;
    bool terminated_ = false;
};

extern TApplication *Application;

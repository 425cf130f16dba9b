// The application object: its default error handling (what the box says and
// that the program goes on after it), what every window has of it, and how a
// run ends when the session does.
#include "TForm.h"
#include "support/MessageBoxCatcher.h"
#include "support/SuiteApplication.h"
#include "TApplication.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <stdexcept>

namespace {

// For what must happen "eventually", on a loaded machine.
constexpr int kEventuallyMs = 30000;

// A main window whose OnCreate fails, as FormCreate does when the directory
// cannot be written out. What happens to it is noted where it outlives it.
class FailingForm : public TForm {
public:
    FailingForm()
    {
        OnCreate = [](QObject *) {
            throw EFCreateError(QStringLiteral("Cannot create file \"/x/`tmp.dll\". Is a directory"));
        };
        OnDestroy = [](QObject *) { ++destroyed; };
    }
    static inline int destroyed = 0;
    static inline bool shown = false;

protected:
    void showEvent(QShowEvent *event) override
    {
        shown = true;
        TForm::showEvent(event);
    }
};

// What a message box showed of the application, seen while it is open.
struct SeenBox {
    QString title;
    QList<QSize> iconSizes;
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

    SuiteApplication application_;

private slots:
    void shouldAddFullStopAfterCharactersAboveIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream write error"
                                << "Stream write error.";
        QTest::newRow("Cyrillic letter") << "Файл занят"
                                         << "Файл занят.";
        QTest::newRow("digit") << "Resource 1"
                               << "Resource 1.";
        QTest::newRow("question mark") << "Why?"
                                       << "Why?.";
        QTest::newRow("colon") << "Failed:"
                               << "Failed:.";
        QTest::newRow("slash sorts after the stop") << "a/"
                                                    << "a/.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("blank") << "Done "
                               << "Done ";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("quotation mark") << "file \"x\""
                                        << "file \"x\"";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("empty") << ""
                               << "";
    }
    void shouldAddFullStopAfterCharactersAboveIt()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::WithFullStop(message), shown);
    }

    void shouldShowFailureInErrorBoxAndGoOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("system's own failure") << 0 << QStringList{"ADOTable1: Field 'X' not found."};
        QTest::newRow("standard library failure") << 1 << QStringList{"bad thing."};
        QTest::newRow("silent failure") << 2 << QStringList{};
    }
    void shouldShowFailureInErrorBoxAndGoOn()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        MessageBoxCatcher catcher;
        // The code ran and failed: a silent failure shows nothing, so only this tells it from no run at all.
        bool reached = false;
        const bool completed = Application->Guard([&] {
            reached = true;
            if (kind == 0)
                throw EDatabaseError(QStringLiteral("ADOTable1: Field 'X' not found"));
            if (kind == 1)
                throw std::runtime_error("bad thing");
            throw EAbort();
        });
        QVERIFY(reached);
        QVERIFY(!completed);
        QCOMPARE(catcher.Texts(), texts);
        for (const MessageBoxCatcher::Box &box : catcher.boxes) {
            QCOMPARE(box.title, QStringLiteral("Vekora 3"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // The program goes on: the next guarded call runs normally.
        bool ran = false;
        QVERIFY(Application->Guard([&] { ran = true; }));
        QVERIFY(ran);
    }

    // The start-up error box opens while the main window is still being
    // made: the application's icon and title must be there before it.
    void shouldGiveEveryWindowApplicationIconAndTitle()
    {
        QList<SeenBox> seen;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append({box->windowTitle(), box->windowIcon().availableSizes()});
            box->done(QMessageBox::Ok);
        });
        answerer.start(5);
        FailingForm *form = nullptr;
        Application->CreateForm(form);
        const auto destroy = qScopeGuard([] { Application->DestroyMainForm(); });
        answerer.stop();
        const QList<QSize> telephone{{16, 16}, {32, 32}, {48, 48}};
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.front().title, QStringLiteral("Vekora 3"));
        QCOMPARE(seen.front().iconSizes, telephone);
        QCOMPARE(form->windowIconText(), QStringLiteral("Vekora 3"));
        QCOMPARE(form->windowIcon().availableSizes(), telephone);
    }

    // When the session ends while the start-up error box is open, the box
    // goes, the window is never shown, and it ends as a closed window does.
    void shouldEndRunOnTerminationSignalWhileStartupBoxIsOpen_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("terminated") << int(SIGTERM);
        QTest::newRow("interrupted") << int(SIGINT);
        QTest::newRow("hung up") << int(SIGHUP);
    }
    void shouldEndRunOnTerminationSignalWhileStartupBoxIsOpen()
    {
        QFETCH(int, signal);
        FailingForm::destroyed = 0;
        FailingForm::shown = false;
        int code = -1;
        bool raised = false;
        bool rescued = false;
        bool cleared = false;
        {
            // An application of its own: a terminated one stays so.
            TApplication application;
            application.Title = QStringLiteral("Vekora 3");
            TerminationSignals termination;
            // Should the signal be lost, the case closes every window itself
            // once the deadline has passed, instead of running into the time limit.
            const QDeadlineTimer deadline(kEventuallyMs);
            QTimer signaller;
            connect(&signaller, &QTimer::timeout, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!raised && box && box->isVisible()) {
                    raised = true;
                    ::raise(signal);
                }
                if (deadline.hasExpired()) {
                    rescued = true;
                    for (QWidget *window : QApplication::topLevelWidgets())
                        window->close();
                }
            });
            signaller.start(5);
            FailingForm *form = nullptr;
            application.CreateForm(form);
            code = application.Run();
            cleared = !form;
        }
        Application = &application_;
        QVERIFY(cleared);
        QVERIFY(raised);
        QVERIFY2(!rescued, "the signal did not end the run");
        QCOMPARE(code, 0);
        QCOMPARE(FailingForm::destroyed, 1);
        QVERIFY2(!FailingForm::shown, "the window was shown after the session ended");
    }

    // A failing message hook consumes its message: the receiver never sees it.
    void shouldNotDispatchMessageWhoseHookFailed()
    {
        MessageBoxCatcher catcher;
        int seen = 0;
        struct Counter : QObject {
            int *seen;
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::User)
                    ++*seen;
                return QObject::event(e);
            }
        } counter;
        counter.seen = &seen;
        Application->OnMessage = [&](TMsg &msg, bool &) {
            if (msg.receiver == &counter && msg.event->type() == QEvent::User)
                throw EDatabaseError(QStringLiteral("hook failed"));
        };
        QEvent event(QEvent::User);
        QApplication::sendEvent(&counter, &event);
        Application->OnMessage = nullptr;
        QCOMPARE(seen, 0);
        QCOMPARE(catcher.Texts(), QStringList{"hook failed."});
        QApplication::sendEvent(&counter, &event);
        QCOMPARE(seen, 1);
    }
};

QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"

// The application object's default error handling: what the box says and
// that the program goes on after it.
#include "support/MessageBoxCatcher.h"
#include "support/SuiteApplication.h"
#include "system/TApplication.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

class ApplicationTest : public QObject {
    Q_OBJECT

    SuiteApplication application_;

private slots:
    void shouldAddFullStopAfterCharactersAboveIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream write error" << "Stream write error.";
        QTest::newRow("Cyrillic letter") << "Файл занят" << "Файл занят.";
        QTest::newRow("digit") << "Resource 1" << "Resource 1.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("colon") << "Failed:" << "Failed:.";
        QTest::newRow("slash sorts after the stop") << "a/" << "a/.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("blank") << "Done " << "Done ";
        QTest::newRow("exclamation") << "Stop!" << "Stop!";
        QTest::newRow("quotation mark") << "file \"x\"" << "file \"x\"";
        QTest::newRow("closing parenthesis") << "(x)" << "(x)";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("empty") << "" << "";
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

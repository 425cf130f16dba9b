// Where the keyboard focus goes, and what the mouse wheel does anywhere in
// the window: it focuses the grid and steps the current entry by one.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TStaticText.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <optional>

namespace {

// ФАМИЛИЯ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН, ПРИМЕЧАНИЕ, ДОЛЖНОСТЬ; "И" finds
// the first five, enough of them to scroll the grid.
std::vector<DirectoryFixture::Row> Rows()
{
    // The order of these five is part of the tests: they address the hits by record number, 0 for
    // the first and 4 for the last, and expect a caption that counts five.
    std::vector<DirectoryFixture::Row> rows = {
        {"ИВАНОВ", "ул.Ленина", "1", "2", "21345", "г", "инженер"},
        {"ИВАНОВА", "ул.Ленина", "12", "7", "21346", "г", ""},
        {"ИГНАТОВ", "ул.Мира", "3", "", "65000", "д", ""},
        {"ИЛЬИН", "ул.Мира", "5", "", "30303", "т", ""},
        {"ИСАЕВ", "ул.Мира", "7", "1", "30404", "п", "директор"},
    };
    // Forty surnames with another first letter, which a search for "И" leaves out. With the five
    // above they make 45 entries.
    for (int i = 0; i < 40; ++i)
        rows.push_back({QStringLiteral("ПЕТРОВ %1").arg(i), "ул.Садовая", QString::number(i), "", "40000", "дп", ""});
    return rows;
}

// Compared as a whole with the text of the box that a turn over the disabled window brings up.
const QString kCannotFocus = QStringLiteral("Cannot focus a disabled or invisible window.");

// Counts the wheel events that reach the widget's own handling.
class WheelSpy : public QObject {
public:
    // A filter on the widget runs before the widget's own handler but after the filters on the
    // application object, so an event taken at application level is never counted here. The filter
    // goes away with the spy.
    explicit WheelSpy(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Only counts. Returning false lets the event go on to the widget, so a turn that nobody took
    // still has its normal effect, such as scrolling, and the tests can notice it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};

// The widget that the window system hands a wheel event at this point of the
// window, as Qt finds it.
QWidget *UnderPointer(QWidget *window, QPoint point)
{
    // childAt() passes over hidden children and those transparent to the mouse, and gives null
    // where no child is left. The window itself is then the receiver, which is the case for the
    // picture.
    QWidget *widget = window->childAt(point);
    return widget ? widget : window;
}

// A wheel event at a point of the window, handed to the window as Qt's
// platform layer hands it over (which passes it on to the widget under the
// pointer). A mouse wheel has no pixel delta. Returns whether the widget under
// the pointer saw the event in its own handling.
bool Wheel(QWidget *window, QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButtons buttons = Qt::NoButton, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    // The receiver is looked up before the event is sent, because the turn may change what is on
    // screen. Each call has a spy of its own, so counts from earlier turns do not add up.
    WheelSpy spy(UnderPointer(window, point));
    QWheelEvent event(QPointF(point), window->mapToGlobal(QPointF(point)), QPoint(), angleDelta, buttons, modifiers,
                      phase, false);
    // windowHandle() is null until the window has a native window, so the form must have been
    // shown before. sendEvent() delivers at once, and the count is final when it returns.
    QApplication::sendEvent(window->windowHandle(), &event);
    return spy.count > 0;
}

// With a popup open the platform hands every wheel turn to the popup's window,
// wherever the pointer is.
void WheelWithPopupOpen(QWidget *popup, QPoint global, QPoint angleDelta)
{
    // The local position is worked out from the global one and may lie outside the popup, for
    // instance when the pointer is over the grid.
    QWheelEvent event(QPointF(popup->mapFromGlobal(global)), QPointF(global), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(popup->windowHandle(), &event);
}

// In the coordinates of the window, which must be an ancestor of the widget, as mapTo() requires.
QPoint CentreOf(QWidget *window, QWidget *widget) { return widget->mapTo(window, widget->rect().center()); }

// Runs the action once a modal window is open, from inside its own loop.
class WhenModal : public QObject {
public:
    // Has to be built before the call that opens the modal window and to outlive it: that call
    // blocks in a loop of its own, and only a timer firing inside the loop can still run code of
    // the test.
    explicit WhenModal(std::function<void(QWidget *modal)> action) : action_(std::move(action))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Not open yet, or made but not shown: the timer keeps running and asks again 5 ms
            // later.
            if (!modal || !modal->isVisible())
                return;
            // Stopped before the action, so that events handled during the action cannot start it
            // a second time.
            timer_.stop();
            action_(modal);
        });
        timer_.start(5);
    }

private:
    std::function<void(QWidget *)> action_;
    QTimer timer_;
};

}  // namespace

// The rows are written once for the whole class, while init() and cleanup() run around each test
// function and each of its data rows. Most tests start from Searched(), bring the table to a known
// record, send turns through Wheel() and then check record, focus and caption. Wheel() returning
// false means the turn was taken before the widget under the pointer could handle it.
class WheelTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

    // Shown and active, the focus in Edit1, "И" typed: five hits, the first current.
    TForm1 &Searched()
    {
        TForm1 &form = suite_.Shown();
        // The box turns the Latin "b" into "И", the letter on the same key of the Russian layout.
        // Nothing is checked here, because QVERIFY leaves only the function it stands in; callers
        // verify IsSearched() themselves.
        QTest::keyClicks(form.Edit1, QStringLiteral("b"));
        return form;
    }

    static bool IsSearched(TForm1 &form)
    {
        // RecNo() counts from 0, so 0 is the first hit.
        return form.Edit1->Text() == u"И" && form.Label7->Caption() == u"Найдено 5 строк"
               && form.ADOTable1->RecNo() == 0 && QApplication::focusWidget() == form.Edit1;
    }

    // The viewport is the part of the grid that receives wheel events, and its centre is clear of
    // the headers and the scroll bars.
    QPoint OverGrid(TForm1 &form) { return CentreOf(&form, form.DBGrid1->viewport()); }

private slots:
    void initTestCase()
    {
        suite_.InstallMessageHook();
        suite_.WriteFixture(Rows());
    }

    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldStepOneEntryPerTurn_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Qt::MouseButtons>("buttons");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::MouseButtons no = Qt::NoButton;
        // The first rows vary only the size of the turn: its sign gives the direction and its size
        // does not matter, so +240 moves from 2 to 1 just as +120 and +1 do.
        QTest::newRow("+120 steps back") << QPoint(0, 120) << 1 << 2 << 1 << none << no;
        QTest::newRow("-120 steps forward") << QPoint(0, -120) << 1 << 2 << 3 << none << no;
        QTest::newRow("+240 steps one back") << QPoint(0, 240) << 1 << 2 << 1 << none << no;
        QTest::newRow("-360 steps one forward") << QPoint(0, -360) << 1 << 2 << 3 << none << no;
        QTest::newRow("+1 steps back") << QPoint(0, 1) << 1 << 2 << 1 << none << no;
        QTest::newRow("-1 steps forward") << QPoint(0, -1) << 1 << 2 << 3 << none << no;
        QTest::newRow("with a sideways part") << QPoint(30, -120) << 1 << 2 << 3 << none << no;
        QTest::newRow("Ctrl held") << QPoint(0, 120) << 1 << 2 << 1 << Qt::KeyboardModifiers(Qt::ControlModifier) << no;
        QTest::newRow("Shift held") << QPoint(0, -120) << 1 << 2 << 3 << Qt::KeyboardModifiers(Qt::ShiftModifier) << no;
        QTest::newRow("button held") << QPoint(0, 120) << 1 << 2 << 1 << none << Qt::MouseButtons(Qt::LeftButton);
        // Qt's X11 platform hands a vertical turn with Alt held over as a horizontal one.
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        // Held Alt is what makes a sideways delta count as a step. The same 120 without Alt is
        // left to the widget, as shouldPassWheelWithoutVerticalTurn() checks.
        QTest::newRow("Alt held, away, as X11 hands it over") << QPoint(120, 0) << 1 << 2 << 1 << alt << no;
        QTest::newRow("Alt held, towards, as X11 hands it over") << QPoint(-120, 0) << 1 << 2 << 3 << alt << no;
        QTest::newRow("Alt and Shift held, as X11 hands it over")
            << QPoint(-120, 0) << 2 << 2 << 4 << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier) << no;
        QTest::newRow("two turns back, one entry each") << QPoint(0, 120) << 2 << 3 << 1 << none << no;
        QTest::newRow("back at the first entry does not wrap") << QPoint(0, 120) << 3 << 0 << 0 << none << no;
        QTest::newRow("forward at the last entry does not wrap") << QPoint(0, -120) << 3 << 4 << 4 << none << no;
        // Four turns from record 2 go to 3 and 4 and then stay at 4 twice, so passing the end
        // neither wraps nor fails.
        QTest::newRow("forward up to the last and no further") << QPoint(0, -120) << 4 << 2 << 4 << none << no;
    }
    void shouldStepOneEntryPerTurn()
    {
        QFETCH(QPoint, delta);
        QFETCH(int, turns);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Qt::MouseButtons, buttons);
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        // At the smallest size the columns are wider than the grid: it could scroll sideways.
        form.resize(form.minimumSize());
        QScrollBar *sideways = form.DBGrid1->horizontalScrollBar();
        // Without room to scroll sideways the later check that the bar still stands at 0 could not
        // fail. The new range comes with the layout after the resize, hence the waiting form of
        // the check.
        QTRY_VERIFY(sideways->maximum() > 0);
        QCOMPARE(sideways->value(), 0);
        form.ADOTable1->SetRecNo(from);
        QCOMPARE(form.ADOTable1->RecNo(), from);
        // Turns go out one by one and each must be taken before the grid sees it; a grid that
        // scrolled by itself would otherwise show only in the end state.
        for (int turn = 0; turn < turns; ++turn)
            QVERIFY2(!Wheel(&form, OverGrid(form), delta, modifiers, buttons), "the grid handled the wheel itself");
        QCOMPARE(form.ADOTable1->RecNo(), to);
        QCOMPARE(sideways->value(), 0);
        // Holds for the rows at either end too: a turn that finds no further entry still moves the
        // focus.
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // The grid follows: its selected row is the current entry.
        QCOMPARE(form.DBGrid1->currentIndex().row(), to);
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено 5 строк"));
    }

    void shouldTakeWheelOverAnyWidget_data()
    {
        QTest::addColumn<QString>("over");
        QTest::newRow("grid") << "DBGrid1";
        QTest::newRow("search box") << "Edit3";
        QTest::newRow("legend label") << "Label10";
        QTest::newRow("status line") << "Label7";
        QTest::newRow("picture") << "Image1";
    }
    void shouldTakeWheelOverAnyWidget()
    {
        QFETCH(QString, over);
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        auto *widget = form.findChild<QWidget *>(over);
        QVERIFY(widget);
        // A part of the picture that nothing else covers; it lets the mouse
        // through to the window beneath.
        const QPoint point = over == u"Image1" ? QPoint(150, 200) : CentreOf(&form, widget);
        // geometry() is relative to the parent, so the point is mapped there first. This keeps the
        // fixed point for the picture honest if the layout changes.
        QVERIFY(widget->geometry().contains(widget->parentWidget()->mapFrom(&form, point)));
        QWidget *receiver = UnderPointer(&form, point);
        // Over the grid the receiver is its viewport, a descendant of the named widget; over the
        // picture it is the form itself.
        QVERIFY(over == u"Image1" ? receiver == &form : (receiver == widget || widget->isAncestorOf(receiver)));
        // One step forward and one back, 0 to 1 to 0, must also leave the grid scrolled as it was.
        const int top = form.DBGrid1->verticalScrollBar()->value();

        QVERIFY2(!Wheel(&form, point, QPoint(0, -120)), "the widget handled the wheel itself");
        QCOMPARE(form.ADOTable1->RecNo(), 1);
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        QVERIFY2(!Wheel(&form, point, QPoint(0, 120)), "the widget handled the wheel itself");
        QCOMPARE(form.ADOTable1->RecNo(), 0);
        QCOMPARE(form.DBGrid1->verticalScrollBar()->value(), top);
    }

    void shouldPassWheelWithoutVerticalTurn_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<Qt::ScrollPhase>("phase");
        // The counterpart of the Alt rows above: with no modifier a sideways delta is no step. The
        // touchpad events have no delta at all and only mark where a scroll begins or ends.
        QTest::newRow("horizontal wheel right") << QPoint(-120, 0) << Qt::NoScrollPhase;
        QTest::newRow("horizontal wheel left") << QPoint(120, 0) << Qt::NoScrollPhase;
        QTest::newRow("touchpad scroll begins") << QPoint(0, 0) << Qt::ScrollBegin;
        QTest::newRow("touchpad scroll ends") << QPoint(0, 0) << Qt::ScrollEnd;
    }
    void shouldPassWheelWithoutVerticalTurn()
    {
        QFETCH(QPoint, delta);
        QFETCH(Qt::ScrollPhase, phase);
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        form.ADOTable1->SetRecNo(2);
        // The expectation is reversed here: the grid must see the event, while the record stays at
        // 2 and the focus stays in the search box.
        QVERIFY2(Wheel(&form, OverGrid(form), delta, Qt::NoModifier, Qt::NoButton, phase),
                 "the event did not reach the grid");
        QCOMPARE(form.ADOTable1->RecNo(), 2);
        QCOMPARE(QApplication::focusWidget(), form.Edit1);
    }

    void shouldMoveNothingInEmptyView()
    {
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("ЯЯЯ"));
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено 0 строк"));
        // What RecNo() gives with no hits is left open; the test only asks that no turn changes
        // it.
        const int current = form.ADOTable1->RecNo();
        for (const int delta : {120, -120, -120}) {
            QVERIFY(!Wheel(&form, CentreOf(&form, form.Edit1), QPoint(0, delta)));
            QCOMPARE(form.ADOTable1->RecNo(), current);
        }
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // The grid's model has one row even with nothing to show, so 1 stands for an empty grid
        // here and in the hidden rows test.
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено 0 строк"));
    }

    // Before any search the rows are hidden: the wheel steps the table all the
    // same and shows nothing; the next search starts from its first hit.
    void shouldStepHiddenRowsWithoutShowingThem()
    {
        TForm1 &form = suite_.Made();
        // Set by hand before the window is shown, so that the check after the turn can tell
        // whether the step rewrote the caption.
        form.Label7->SetCaption(QStringLiteral("Записей в базе 45"));
        WindowFixture::ShowActive(form);
        QCOMPARE(form.ADOTable1->RecNo(), 0);
        QVERIFY(!Wheel(&form, OverGrid(form), QPoint(0, -120)));
        QCOMPARE(form.ADOTable1->RecNo(), 1);
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // The step reached the table while the data source stayed off, which is why the grid still
        // has its single row.
        QVERIFY(!form.DataSource1->Enabled());
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Записей в базе 45"));
        form.Edit1->setText(QStringLiteral("И"));
        QCOMPARE(form.ADOTable1->RecNo(), 0);
    }

    // The focus leaves the box in the middle of typing; what is typed next
    // goes to the grid, which does nothing with it.
    void shouldLeaveSearchAloneAfterWheel()
    {
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        QVERIFY(!Wheel(&form, CentreOf(&form, form.Edit1), QPoint(0, -120)));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        QCOMPARE(form.ADOTable1->RecNo(), 1);
        // Kept from after the turn, so that the later comparison shows the effect of the typed
        // keys alone.
        const QString filter = form.ADOTable1->Filter();
        // Keys a user on either keyboard layout would type next; every hit starts with "И".
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QStringLiteral("и"),
                            Qt::NoModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // All search boxes are checked, not just the first: a letter that strayed into another box
        // would start a different search.
        for (TEdit *box : WindowFixture::SearchBoxes(form))
            QCOMPARE(box->Text(), box == form.Edit1 ? QStringLiteral("И") : QString());
        QCOMPARE(form.ADOTable1->Filter(), filter);
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено 5 строк"));
        QCOMPARE(form.ADOTable1->RecNo(), 1);
    }

    void shouldShowBoxForEveryFailingTurn_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::newRow("closed table") << false << true << WindowFixture::kClosedTable;
        // Here focusing the grid is what fails, and the record must not move after that.
        QTest::newRow("disabled window, no step") << true << false << kCannotFocus;
    }
    void shouldShowBoxForEveryFailingTurn()
    {
        QFETCH(bool, open);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        TForm1 &form = suite_.Shown(open);
        form.setEnabled(enabled);
        const int current = form.ADOTable1->RecNo();
        QVERIFY(!Wheel(&form, CentreOf(&form, form.Edit2), QPoint(0, -120)));
        QCOMPARE(suite_.Catcher().Texts(), QStringList{text});
        QVERIFY(!Wheel(&form, OverGrid(form), QPoint(0, -120)));
        // One more box of the same text after the second turn: failures are neither reported once
        // and then dropped nor shown twice for one turn.
        QCOMPARE(suite_.Catcher().Texts(), QStringList(2, text));
        QCOMPARE(suite_.Catcher().boxes.front().title, QStringLiteral("Vekora 3"));
        QCOMPARE(suite_.Catcher().boxes.front().icon, QMessageBox::Critical);
        suite_.Catcher().boxes.clear();
        QCOMPARE(form.ADOTable1->RecNo(), current);
        // A closed table fails the step but not the focusing, so the grid has the focus by then.
        if (enabled)
            QCOMPARE(form.focusWidget(), form.DBGrid1);
    }

    void shouldNotStepWhileModalWindowIsOpen_data()
    {
        QTest::addColumn<QString>("modal");
        QTest::newRow("colour dialog") << "colour dialog";
        QTest::newRow("error box") << "error box";
    }
    void shouldNotStepWhileModalWindowIsOpen()
    {
        QFETCH(QString, modal);
        // The error box must really open in this test, since WhenModal acts only on a visible
        // modal window.
        suite_.StopCatchingBoxes();
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        form.ADOTable1->SetRecNo(2);
        // Stays empty if the action never ran, which would otherwise look the same as a wheel that
        // moved nothing. The value is checked after the modal window has closed, because a QVERIFY
        // inside the lambda would leave only the lambda.
        std::optional<int> duringModal;
        WhenModal turn([&](QWidget *window) {
            Wheel(&form, OverGrid(form), QPoint(0, -120));
            Wheel(&form, CentreOf(&form, form.Edit1), QPoint(0, -120));
            duringModal = form.ADOTable1->RecNo();
            // Ends the modal loop; without it the call that opened the window would never return
            // and the test would hang.
            qobject_cast<QDialog *>(window)->reject();
        });
        if (modal == u"colour dialog")
            QTest::mouseClick(form.Label8, Qt::LeftButton);
        else
            Application->ShowException(QStringLiteral("Ошибка"));
        QVERIFY(duringModal.has_value());
        QCOMPARE(*duringModal, 2);
        QCOMPARE(form.ADOTable1->RecNo(), 2);
        // Once it is closed the wheel works again.
        WindowFixture::ShowActive(form);
        QVERIFY(!Wheel(&form, OverGrid(form), QPoint(0, -120)));
        QCOMPARE(form.ADOTable1->RecNo(), 3);
    }

    // A search box's context menu, opened by the right button, takes the
    // wheel itself as a modal window does.
    void shouldNotStepWhileContextMenuIsOpen()
    {
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        form.ADOTable1->SetRecNo(2);
        // Clicked through the native window, as Qt's widget window turns the right button into a
        // context menu event there. A click sent straight to the widget would open no menu.
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, CentreOf(&form, form.Edit1));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Over the grid, over another search box and over the menu itself: none of the three may
        // step the table.
        for (QWidget *over :
             {form.DBGrid1->viewport(), static_cast<QWidget *>(form.Edit3), static_cast<QWidget *>(menu)})
            WheelWithPopupOpen(menu, over->mapToGlobal(over->rect().center()), QPoint(0, -120));
        QCOMPARE(form.ADOTable1->RecNo(), 2);
        // Asks the form for its own focus widget, which does not depend on the popup being open.
        QCOMPARE(form.focusWidget(), form.Edit1);
        QCOMPARE(QApplication::activePopupWidget(), menu);

        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Once it is closed the wheel works again.
        QVERIFY(!Wheel(&form, OverGrid(form), QPoint(0, -120)));
        QCOMPARE(form.ADOTable1->RecNo(), 3);
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
    }

    void shouldOpenWithFocusInFirstSearchBox()
    {
        TForm1 &form = suite_.Shown();
        QVERIFY(form.isActiveWindow());
        // Activation and focus arrive through the event loop, so the check waits for them.
        QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
        QCOMPARE(form.focusWidget(), form.Edit1);
    }

    void shouldKeepFocusInGridWhenWindowIsActivatedAgain_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("another window") << "window";
        QTest::newRow("colour dialog") << "colour dialog";
        QTest::newRow("message box") << "message box";
    }
    void shouldKeepFocusInGridWhenWindowIsActivatedAgain()
    {
        QFETCH(QString, away);
        TForm1 &form = Searched();
        QVERIFY(IsSearched(form));
        QVERIFY(!Wheel(&form, CentreOf(&form, form.Edit1), QPoint(0, -120)));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);

        // Shown only in the first case; the other two take the activation away, or try to, by
        // other means.
        QWidget other;
        if (away == u"window") {
            other.resize(200, 100);
            WindowFixture::ShowActive(other);
            QVERIFY(!form.isActiveWindow());
            other.hide();
        } else if (away == u"colour dialog") {
            // Must exist before the click, which returns only when the dialog has been closed.
            WhenModal cancel([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
            QTest::mouseClick(form.Label8, Qt::LeftButton);
        } else {
            Application->ShowException(QStringLiteral("Ошибка"));
            // The boxes are caught in this test, so no modal window needs closing. The shown text
            // has a full stop that the message passed in lacks.
            QCOMPARE(suite_.Catcher().Texts(), QStringList{QStringLiteral("Ошибка.")});
            suite_.Catcher().boxes.clear();
        }
        WindowFixture::ShowActive(form);
        QVERIFY(form.isActiveWindow());
        // Lets pending activation and focus events run first, so that a focus moved back to the
        // search box late would still be caught by the next check.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        QCOMPARE(form.Edit1->Text(), QStringLiteral("И"));
    }
};

// Supplies the QApplication that the widgets need and runs the private slots as tests.
QTEST_MAIN(WheelTest)
#include "tst_wheel.moc"

// Recolouring a category from its legend label: the colour dialog, answered
// here as a user would, and what the label and the rows show afterwards.
#include "Unit1.h"
#include "TColorDialog.h"
#include "TDBGrid.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <map>
#include <optional>

namespace {

// Expected fill of a row without a category, and of the single row shown while the rows are
// hidden. It equals the initial colour of "г", so row 0 and the "г" rows only look different once
// "г" has been recoloured.
const TColor kGridColour = 0x00E8FFFC;
const std::map<QString, TColor> kInitialColours = {
    {"г", 0x00E8FFFC}, {"д", 0x00C7FED8}, {"т", 0x00F0CAA6}, {"п", 0x00E2B4C8}, {"дп", 0x00BCD5FE}};
const QStringList kCodes = {"г", "д", "т", "п", "дп"};

using WindowFixture::OnScreen;
using WindowFixture::Packed;

// Row 0, the current entry at first, has no category; then the five codes in turn.
const int kRowCount = 60;
// Row 1 is "г", row 5 is "дп" and row 6 is "г" again; row 27 gives (27 - 1) % 5 = 1, which is "д".
// The divisor must stay equal to the number of codes in kCodes.
QString CodeOfRow(int row) { return row == 0 ? QString() : kCodes[(row - 1) % 5]; }

std::vector<DirectoryFixture::Row> FixtureRows()
{
    // RowsFault takes a grid row number as a fixture row number, so the search must bring up all
    // the rows in this order. Every name therefore starts with "Р", the text the tests type into
    // Edit1, and the two-digit padding makes text order agree with number order.
    std::vector<DirectoryFixture::Row> rows;
    for (int i = 0; i < kRowCount; ++i)
        rows.push_back({QStringLiteral("РОМАШКИН %1").arg(i, 2, 10, QChar(u'0')), "ул.Мира", "12", "3", "21045",
                        CodeOfRow(i), "ШТУКАТУР"});
    return rows;
}

enum class Answer { Ok, Cancel, Close };

// Answers the next colour dialog: notes what it opened on, optionally picks a
// colour and makes custom colour 0, then closes it. A dialog that is not
// modal is closed all the same, so that the test fails instead of hanging.
class DialogAnswer : public QObject {
public:
    // Must be constructed before the click: a modal dialog holds up the clicking code in its own
    // event loop, and the timer is what still runs there. Without a pick, the dialog is answered
    // with the colour it opened on.
    DialogAnswer(Answer answer, std::optional<QColor> pick, std::optional<QColor> custom = {})
        : answer_(answer), pick_(pick), custom_(custom)
    {
        connect(&timer_, &QTimer::timeout, this, &DialogAnswer::Poll);
        timer_.start(10);
        clock_.start();
    }

    bool opened = false;
    // Set again on every poll, so once the timer has stopped it tells how the answered dialog was
    // found.
    bool modal = false;
    QColor openedOn;
    QColor openedCustom;
    QRect frame;  // where the dialog stood, its window frame included
    QSize size;   // its size without the frame

private:
    void Poll()
    {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        modal = dialog != nullptr;
        // For the first five seconds only a modal dialog counts. After that any visible colour
        // dialog is taken, with modal left false so that Recolour reports failure.
        if (!dialog && clock_.elapsed() > 5000) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QColorDialog *>(w); d && d->isVisible())
                    dialog = d;
        }
        if (!dialog)
            return;
        // One object answers one dialog; a test that opens several needs a new DialogAnswer for
        // each.
        timer_.stop();
        opened = true;
        // What the dialog offers has to be noted before the pick and the custom colour below
        // overwrite it.
        openedOn = dialog->currentColor();
        openedCustom = QColorDialog::customColor(0);
        frame = dialog->frameGeometry();
        size = dialog->size();
        if (pick_)
            dialog->setCurrentColor(*pick_);
        // This writes to the store shared by all of Qt's colour dialogs and takes effect at once,
        // even if the dialog is then cancelled. The tests of dropped custom colours rely on that.
        if (custom_)
            QColorDialog::setCustomColor(0, *custom_);
        switch (answer_) {
        case Answer::Ok: dialog->accept(); break;
        case Answer::Cancel: dialog->reject(); break;
        case Answer::Close: dialog->close(); break;
        }
    }

    Answer answer_;
    std::optional<QColor> pick_;
    std::optional<QColor> custom_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace

// Each test takes the form from suite_.Shown(), prepares a DialogAnswer, clicks a legend label
// through Recolour, then compares the label, ColorDialog1 and the pixels of the grid. Qt Test runs
// init and cleanup around every data row, and the tests count on the colour dialog starting from
// black each time.
class LegendTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

    static TLabel *LabelOf(TForm1 &form, const QString &code)
    {
        // The order must match kCodes, since the position of the code picks the label: "т" is at
        // index 2, hence Label10. The code has to be one of kCodes, as indexOf gives -1 for
        // anything else.
        TLabel *const labels[] = {form.Label8, form.Label9, form.Label10, form.Label11, form.Label12};
        return labels[kCodes.indexOf(code)];
    }

    // Clicks the label as a user would; true when that opened a modal dialog, now answered.
    [[nodiscard]] static bool Recolour(TLabel *label, DialogAnswer &answer)
    {
        // With a modal dialog the click returns only after the dialog has closed, so the fields of
        // the answer are already filled when they are read on the next line.
        QTest::mouseClick(label, Qt::LeftButton);
        return answer.opened && answer.modal;
    }

    // The fill of a row as the screen shows it, in the top line of a cell, above
    // its text, at the left of the part in view.
    static QColor RowFill(TForm1 &form, const QImage &screen, int row, int column = 0)
    {
        const QRect cell = form.DBGrid1->visualRect(form.DBGrid1->model()->index(row, column));
        // A column partly scrolled off has a negative left edge; with left at -30 the pixel is
        // read at x = 1 instead of outside the image.
        return screen.pixelColor(std::max(cell.left(), 0) + 1, cell.top() + 1);
    }

    // The leftmost and the rightmost column in view.
    static QList<int> ColumnsInView(TForm1 &form)
    {
        const TDBGrid *grid = form.DBGrid1;
        // columnAt gives -1 when the columns end before the right edge of the view. The last
        // column on screen is then looked up through the header, which turns a visual position
        // into a model column.
        const int right = grid->columnAt(grid->viewport()->width() - 1);
        return {grid->columnAt(0),
                right >= 0 ? right : grid->horizontalHeader()->logicalIndex(grid->ColumnCount() - 1)};
    }

    // Rows in view whose fill differs from what the legend's colours (with one
    // category recoloured) and the selection make of them.
    static QString RowsFault(TForm1 &form, const QString &recoloured, TColor colour)
    {
        // One picture serves all the cells, so every row is judged at the same moment.
        const QImage screen = OnScreen(form);
        const int first = form.DBGrid1->rowAt(0);
        const int last = form.DBGrid1->rowAt(form.DBGrid1->viewport()->height() - 1);
        QStringList faults;
        // rowAt gives -1 when the rows do not reach the bottom of the view; the check then runs to
        // the last fixture row, 59.
        for (int row = first; row <= (last < 0 ? kRowCount - 1 : last); ++row) {
            const QString code = CodeOfRow(row);
            // The empty code is tested first, so passing {} as the recoloured category never
            // matches row 0. With {} every row is expected in its initial colour and the colour
            // argument goes unused.
            QColor expected = Packed(code.isEmpty()       ? kGridColour
                                     : code == recoloured ? colour
                                                          : kInitialColours.at(code));
            // The highlight hides the category colour, so the current row cannot show whether
            // recolouring reached it. RecNo is compared directly with the grid row, both counting
            // from 0.
            if (row == form.ADOTable1->RecNo())
                expected = QApplication::palette().color(QPalette::Highlight);
            for (int column : ColumnsInView(form))
                if (const QColor shown = RowFill(form, screen, row, column); shown != expected)
                    faults << QStringLiteral("row %1 column %2 %3, expected %4")
                                  .arg(row)
                                  .arg(column)
                                  .arg(shown.name(), expected.name());
        }
        // Empty means that every checked cell matched. Callers mostly poll this with QTRY_VERIFY2,
        // because repainting needs the event loop; the message then comes from a second call.
        return faults.join(u"; ");
    }

private slots:
    void initTestCase()
    {
        suite_.TestEveryGridModel();
        suite_.WriteFixture(FixtureRows());
    }

    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldRecolourCategoryOfClickedLabel_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TColor>("chosen");
        QTest::newRow("Label8 г") << "г" << TColor(0x00305070);
        QTest::newRow("Label9 д") << "д" << TColor(0x002080F0);
        QTest::newRow("Label10 т") << "т" << TColor(0x0000C000);
        // The dialog opens on black, so accepting it untouched must still turn the label black and
        // not pass for "nothing chosen".
        QTest::newRow("Label11 п accepted on black unchanged") << "п" << clBlack;
        QTest::newRow("Label12 дп") << "дп" << TColor(0x00A0A0A0);
    }
    void shouldRecolourCategoryOfClickedLabel()
    {
        QFETCH(QString, code);
        QFETCH(TColor, chosen);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        // Focus is parked in a field that has nothing to do with the legend, so the last check can
        // tell whether the click or the dialog moved it.
        form.Edit3->setFocus();
        QTRY_VERIFY(form.Edit3->hasFocus());
        // The rows must be on screen in their initial colours first; otherwise the later check
        // would not prove a change.
        QTRY_VERIFY2(RowsFault(form, {}, 0).isEmpty(), qPrintable(RowsFault(form, {}, 0)));

        DialogAnswer answer(Answer::Ok, chosen == clBlack ? std::nullopt : std::optional(Packed(chosen)));
        QVERIFY(Recolour(LabelOf(form, code), answer));
        QCOMPARE(answer.openedOn, QColor(Qt::black));
        QCOMPARE(LabelOf(form, code)->Color(), chosen);
        QCOMPARE(form.ColorDialog1->Color, chosen);
        for (const QString &other : kCodes)
            if (other != code)
                QCOMPARE(LabelOf(form, other)->Color(), kInitialColours.at(other));
        QTRY_VERIFY2(RowsFault(form, code, chosen).isEmpty(), qPrintable(RowsFault(form, code, chosen)));
        QVERIFY(form.DataSource1->Enabled());
        // The window is active again, the focus where it was before the click.
        QTRY_VERIFY(form.isActiveWindow());
        QCOMPARE(form.focusWidget(), form.Edit3);
    }

    void shouldOpenOnLastAcceptedColourFromAnyLabel()
    {
        TForm1 &form = suite_.Shown();
        const QColor first(40, 80, 120);
        DialogAnswer toCity(Answer::Ok, first);
        QVERIFY(Recolour(form.Label8, toCity));
        QCOMPARE(toCity.openedOn, QColor(Qt::black));

        // Accepting without a pick gives Label9 the colour last accepted for Label8, not its own
        // initial one.
        DialogAnswer unchanged(Answer::Ok, std::nullopt);
        QVERIFY(Recolour(form.Label9, unchanged));
        QCOMPARE(unchanged.openedOn, first);
        QCOMPARE(form.Label9->Color(), form.Label8->Color());

        const QColor second(200, 10, 30);
        DialogAnswer toFirm(Answer::Ok, second);
        QVERIFY(Recolour(form.Label12, toFirm));
        QCOMPARE(toFirm.openedOn, first);
        // Cancelled, since only the opening colour matters here: it must be the one accepted for
        // Label12, neither the earlier one nor Label10's own.
        DialogAnswer next(Answer::Cancel, std::nullopt);
        QVERIFY(Recolour(form.Label10, next));
        QCOMPARE(next.openedOn, second);
    }

    void shouldChangeNothingWhenNotAccepted_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Cancel") << Answer::Cancel;
        QTest::newRow("dialog closed") << Answer::Close;
    }
    void shouldChangeNothingWhenNotAccepted()
    {
        QFETCH(Answer, answer);
        TForm1 &form = suite_.Shown();
        const QColor accepted(40, 80, 120), kept(1, 2, 3);
        DialogAnswer earlier(Answer::Ok, accepted, kept);
        QVERIFY(Recolour(form.Label8, earlier));
        form.Edit1->setText(QStringLiteral("Р"));
        const TColor city = qColorToColor(accepted);
        QTRY_VERIFY2(RowsFault(form, "г", city).isEmpty(), qPrintable(RowsFault(form, "г", city)));
        const auto customColours = form.ColorDialog1->CustomColors;

        // Both a colour and a custom colour are changed before the dialog is dismissed, so there
        // is something to discard.
        DialogAnswer dropped(answer, QColor(250, 0, 0), QColor(9, 9, 9));
        QVERIFY(Recolour(form.Label9, dropped));
        QCOMPARE(form.Label9->Color(), kInitialColours.at("д"));
        QCOMPARE(form.Label8->Color(), city);
        QCOMPARE(form.ColorDialog1->Color, city);
        QVERIFY(form.ColorDialog1->CustomColors == customColours);
        QVERIFY(form.DataSource1->Enabled());
        // Waits for any late repaint to reach the screen. Polling would succeed at once on the
        // old, still correct pixels and miss it.
        QTest::qWait(50);
        const QString fault = RowsFault(form, "г", city);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Opening once more shows that the discarded (9, 9, 9) left in Qt's shared store is
        // replaced by the kept custom colour.
        DialogAnswer again(Answer::Cancel, std::nullopt);
        QVERIFY(Recolour(form.Label9, again));
        QCOMPARE(again.openedOn, accepted);
        QCOMPARE(again.openedCustom, kept);
    }

    void shouldOfferCustomColoursOfAcceptedOpeningsOnly()
    {
        TForm1 &form = suite_.Shown();
        // Qt's dialogs share one set of custom colours; ours starts from none of them.
        QColorDialog::setCustomColor(0, QColor(7, 7, 7));
        const QColor made(10, 200, 30);
        // No colour is picked, only a custom one made: accepting must keep it all the same.
        DialogAnswer first(Answer::Ok, std::nullopt, made);
        QVERIFY(Recolour(form.Label10, first));
        QVERIFY(first.openedCustom != QColor(7, 7, 7));
        QCOMPARE(form.ColorDialog1->CustomColors[0], qColorToColor(made));

        DialogAnswer offered(Answer::Ok, std::nullopt);
        QVERIFY(Recolour(form.Label11, offered));
        QCOMPARE(offered.openedCustom, made);

        DialogAnswer cancelled(Answer::Cancel, std::nullopt, QColor(99, 99, 99));
        QVERIFY(Recolour(form.Label8, cancelled));
        QCOMPARE(form.ColorDialog1->CustomColors[0], qColorToColor(made));
        // The cancelled opening left (99, 99, 99) in Qt's shared store; this one must offer the
        // last accepted custom colour again.
        DialogAnswer last(Answer::Cancel, std::nullopt);
        QVERIFY(Recolour(form.Label12, last));
        QCOMPARE(last.openedCustom, made);
    }

    void shouldKeepPlaceAndCurrentEntryWhenRecolouring_data()
    {
        QTest::addColumn<bool>("byScrollBar");
        QTest::newRow("view scrolled by the scroll bar") << true;
        QTest::newRow("view scrolled by moving down and back up") << false;
    }
    void shouldKeepPlaceAndCurrentEntryWhenRecolouring()
    {
        QFETCH(bool, byScrollBar);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        const int current = 27;
        // The current row must belong to Label9's category, or the final check on the row left
        // behind would prove nothing.
        QCOMPARE(CodeOfRow(current), QStringLiteral("д"));
        // Either way the view starts below the first entry and above the current one.
        if (byScrollBar) {
            form.ADOTable1->SetRecNo(current);
            form.DBGrid1->verticalScrollBar()->setValue(20);
        } else {
            // Going down to 40 and back to 27 lets the grid scroll by following the current entry,
            // without the scroll bar being touched.
            form.ADOTable1->SetRecNo(40);
            form.ADOTable1->SetRecNo(current);
        }
        const int top = form.DBGrid1->verticalScrollBar()->value();
        QVERIFY(top > 0 && top < current);
        // The scroll bar counts in whole rows, so its value is also the number of the top row.
        QCOMPARE(form.DBGrid1->rowAt(0), top);
        const QString filter = form.ADOTable1->Filter();
        QTRY_VERIFY2(RowsFault(form, {}, 0).isEmpty(), qPrintable(RowsFault(form, {}, 0)));

        const TColor chosen = 0x00206040;
        DialogAnswer answer(Answer::Ok, Packed(chosen));
        QVERIFY(Recolour(form.Label9, answer));
        // Checked straight after the click and again once the rows are repainted, to catch both an
        // immediate jump and a delayed one.
        QCOMPARE(form.DBGrid1->verticalScrollBar()->value(), top);
        QCOMPARE(form.DBGrid1->rowAt(0), top);
        QCOMPARE(form.ADOTable1->RecNo(), current);
        QCOMPARE(form.ADOTable1->Filter(), filter);
        QVERIFY(form.ADOTable1->Filtered());
        QTRY_VERIFY2(RowsFault(form, "д", chosen).isEmpty(), qPrintable(RowsFault(form, "д", chosen)));
        QCOMPARE(form.DBGrid1->verticalScrollBar()->value(), top);
        QCOMPARE(RowFill(form, OnScreen(form), current), QApplication::palette().color(QPalette::Highlight));

        // Once another entry is current, the row left behind shows the new colour.
        form.ADOTable1->Next();
        // Row 27 was highlighted during the recolouring, so only now can its category fill be
        // seen.
        QTRY_COMPARE(RowFill(form, OnScreen(form), current), Packed(chosen));
    }

    void shouldKeepPlaceWhereverCurrentEntryStands_data()
    {
        QTest::addColumn<bool>("smallest");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<bool>("currentInView");
        QTest::newRow("current entry below the view") << false << 45 << 3 << false << false;
        QTest::newRow("current entry above the view") << false << 4 << 30 << false << false;
        QTest::newRow("smallest size, scrolled sideways") << true << 27 << 20 << true << true;
        QTest::newRow("smallest size, scrolled sideways, current entry out of view")
            << true << 50 << 10 << true << false;
    }
    void shouldKeepPlaceWhereverCurrentEntryStands()
    {
        QFETCH(bool, smallest);
        QFETCH(int, current);
        QFETCH(int, top);
        QFETCH(bool, sideways);
        QFETCH(bool, currentInView);
        TForm1 &form = suite_.Shown();
        if (smallest)
            form.resize(form.minimumSize());
        form.Edit1->setText(QStringLiteral("Р"));
        form.ADOTable1->SetRecNo(current);
        QScrollBar *down = form.DBGrid1->verticalScrollBar();
        QScrollBar *across = form.DBGrid1->horizontalScrollBar();
        // The user scrolls with the scroll bars; the current entry stays.
        QTRY_VERIFY(!sideways || across->maximum() > 0);
        if (sideways)
            across->setValue(across->maximum());
        down->setValue(top);
        QCOMPARE(down->value(), top);
        const int left = across->value();
        QCOMPARE(left > 0, sideways);
        // Confirms that the data row sets up the case it names: with current 4 and top 30 the
        // first comparison fails, so the entry is out of view.
        QCOMPARE(form.DBGrid1->rowAt(0) <= current
                     && current <= form.DBGrid1->rowAt(form.DBGrid1->viewport()->height() - 1),
                 currentInView);
        QCOMPARE(form.ADOTable1->RecNo(), current);
        QTRY_VERIFY2(RowsFault(form, {}, 0).isEmpty(), qPrintable(RowsFault(form, {}, 0)));

        const TColor chosen = 0x00206040;
        DialogAnswer answer(Answer::Ok, Packed(chosen));
        QVERIFY(Recolour(form.Label9, answer));
        QCOMPARE(down->value(), top);
        QCOMPARE(across->value(), left);
        QCOMPARE(form.ADOTable1->RecNo(), current);
        QTRY_VERIFY2(RowsFault(form, "д", chosen).isEmpty(), qPrintable(RowsFault(form, "д", chosen)));
        QCOMPARE(form.DBGrid1->rowAt(0), top);
        QCOMPARE(down->value(), top);
        QCOMPARE(across->value(), left);
    }

    // Centred across the screen, a third of the spare height above it, by
    // the dialog's outer frame.
    void shouldPlaceDialogByItsFrame()
    {
        TForm1 &form = suite_.Shown();
        DialogAnswer answer(Answer::Cancel, std::nullopt);
        QVERIFY(Recolour(form.Label8, answer));
        const QRect area = form.screen()->availableGeometry();
        const QRect frame = answer.frame;
        // The platform frames the dialog: its frame is larger than the dialog itself.
        QVERIFY2(frame.height() > answer.size.height() && frame.width() > answer.size.width(),
                 qPrintable(QStringLiteral("frame %1x%2").arg(frame.width()).arg(frame.height())));
        // With 1000 pixels available and a frame 400 high, the top edge belongs 200 below the top
        // of the area; across, the spare width is halved. Both divisions drop the remainder, as
        // the expected positions are whole pixels.
        QCOMPARE(frame.left(), area.left() + (area.width() - frame.width()) / 2);
        QCOMPARE(frame.top(), area.top() + (area.height() - frame.height()) / 3);
    }

    void shouldOnlyRecolourLabelWhileRowsHidden_data()
    {
        QTest::addColumn<QString>("hiddenBy");
        QTest::newRow("no search yet") << "";
        QTest::newRow("filter rejected") << "Р%М";
    }
    void shouldOnlyRecolourLabelWhileRowsHidden()
    {
        QFETCH(QString, hiddenBy);
        TForm1 &form = suite_.Shown();
        if (!hiddenBy.isEmpty())
            form.Edit1->setText(hiddenBy);
        // Both data rows must start with the rows hidden, or the checks below would test the
        // ordinary case.
        QVERIFY(!form.DataSource1->Enabled());
        int drawn = 0;
        const TDrawColumnCellEvent bound = form.DBGrid1->OnDrawColumnCell;
        // Wraps the form's own handler, counting the calls and passing each one on, so drawing
        // goes on as before.
        form.DBGrid1->OnDrawColumnCell = [&](QObject *s, const QRect &r, int c, TColumn *col, TGridDrawState st) {
            ++drawn;
            bound(s, r, c, col, st);
        };

        const TColor chosen = 0x00206040;
        DialogAnswer answer(Answer::Ok, Packed(chosen));
        QVERIFY(Recolour(form.Label9, answer));
        QCOMPARE(form.Label9->Color(), chosen);
        QVERIFY(!form.DataSource1->Enabled());
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        // Gives an unwanted repaint time to happen before the count is compared with 0.
        QTest::qWait(50);
        QCOMPARE(drawn, 0);
        QCOMPARE(RowFill(form, OnScreen(form), 0), Packed(kGridColour));

        // Showing the rows afterwards proves two things: the colour chosen while they were hidden
        // is used, and the counter does count, so the earlier 0 meant that no cell was drawn.
        form.Edit1->setText(QStringLiteral("Р"));
        QTRY_VERIFY2(RowsFault(form, "д", chosen).isEmpty(), qPrintable(RowsFault(form, "д", chosen)));
        QVERIFY(drawn > 0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(LegendTest)
#include "tst_legend.moc"

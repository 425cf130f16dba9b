// The result rows as the user sees them: each row in the colour of its
// category's legend label, the current row in the selection colours, the
// text of every cell 2 pixels in, and no cell drawing while rows are hidden.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"
#include "Exceptions.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Selection and text colours unlike any platform's defaults, so the grid can
// only get them from the application palette.
const QColor kHighlight(160, 32, 96);
const QColor kHighlightText(255, 255, 0);
// Goes into the palette's Text role, so it is the text colour expected of rows that are not
// selected.
const QColor kWindowText(0, 0, 96);

// The same value as the initial fill of category г, so a row painted as г and a row painted with
// no category look alike. Tests that must tell them apart give Label8 the second colour first.
const TColor kGridColour = 0x00E8FFFC;
const TColor kCityRecoloured = 0x00305070;

using WindowFixture::OnScreen;
using WindowFixture::Packed;

// ФАМИЛИЯ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН, ПРИМЕЧАНИЕ, ДОЛЖНОСТЬ; the search "Р" shows them all, in this order.
DirectoryFixture::Row Entry(const QString &code)
{
    // Only the category code varies, so a difference in colour between two rows can come only from
    // the code or from the selection.
    return {"РОМАШКИН", "ул.Мира", "12", "3", "21045", code, "ШТУКАТУР"};
}

// Each enumerator before RowCount is at once the index in FixtureRows, the row in the grid and the
// expected RecNo, so the order here must be the order in which the search shows the entries.
// RowCount comes out as 14.
enum FixtureRow {
    Current,
    City,
    Village,
    Seteron,
    CityFirm,
    VillageFirm,
    CapitalCity,
    CityBlankAfter,
    CityBlankBefore,
    CapitalVillageFirm,
    Reversed,
    Empty,
    Null,
    Other,
    RowCount
};

std::vector<DirectoryFixture::Row> FixtureRows()
{
    std::vector<DirectoryFixture::Row> rows(RowCount);
    // Has the same code as Seteron, so the one is painted as selected while the other shows the
    // plain category colour.
    rows[Current] = Entry("т");
    rows[City] = Entry("г");
    rows[Village] = Entry("д");
    rows[Seteron] = Entry("т");
    rows[CityFirm] = Entry("п");
    rows[VillageFirm] = Entry("дп");
    rows[CapitalCity] = Entry("Г");
    rows[CityBlankAfter] = Entry("г ");
    rows[CityBlankBefore] = Entry(" г");
    rows[CapitalVillageFirm] = Entry("ДП");
    rows[Reversed] = Entry("пд");
    rows[Empty] = Entry("");
    rows[Null] = Entry(QString());
    rows[Other] = Entry("x");
    return rows;
}

// Sum of the differences of red, green and blue, from 0 to 765; alpha is left out.
int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels only slightly tinted by smoothing do not count: 32 off in each channel gives 96 and is
// still fill, 33 gives 99 and is ink.
bool IsInk(QColor pixel, QColor fill) { return Distance(pixel, fill) > 96; }

// The text starts 2 pixels in, so the first two lines and columns of a cell
// show only its fill, over the cell's whole width and height.
QString FillFault(const QImage &image, QRect cell, QColor fill)
{
    // Collects two rows along the top edge and two columns along the left one. The first pixel
    // that differs becomes the fault text, and an empty string means there is none.
    QList<QPoint> points;
    for (int x = cell.left(); x <= cell.right(); ++x)
        points << QPoint(x, cell.top()) << QPoint(x, cell.top() + 1);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        points << QPoint(cell.left(), y) << QPoint(cell.left() + 1, y);
    for (QPoint p : points)
        if (image.pixelColor(p) != fill)
            return QStringLiteral("pixel (%1,%2) is %3, expected %4")
                .arg(p.x())
                .arg(p.y())
                .arg(image.pixelColor(p).name(), fill.name());
    return {};
}

QRect InkBounds(const QImage &image, QRect area, QColor fill)
{
    // Starts as a null rectangle, which uniting leaves out, so an area without ink gives an empty
    // result.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(image.pixelColor(x, y), fill))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The ink pixel farthest from the fill. Small glyphs may cover no pixel wholly,
// so it need not be the text colour itself: compare it with ReferenceInk.
QColor StrongestInk(const QImage &image, QRect area, QColor fill)
{
    // Starting from the fill means that a blank area returns the fill itself; among equally strong
    // pixels the first one found stays.
    QColor strongest = fill;
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = Distance(c, fill);
            if (d > best) {
                best = d;
                strongest = c;
            }
        }
    return strongest;
}

// The strongest ink of the text drawn in the colour over the fill, 2 pixels in, in
// a cell of the same size and the same font.
QColor ReferenceInk(QSize cell, QImage::Format format, const QFont &font, const QString &text, QColor fill,
                    QColor colour)
{
    QImage reference(cell, format);
    reference.fill(fill);
    QPainter painter(&reference);
    painter.setFont(font);
    painter.setPen(colour);
    // The rectangle is as large as the cell but moved by 2, 2, so its right and bottom parts fall
    // outside the image and are cut off there.
    painter.drawText(QRect(QPoint(2, 2), cell), Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    return StrongestInk(reference, reference.rect(), fill);
}

// Counts the calls of the window's own cell handler; optionally fails it in one row.
struct DrawSpy {
    int calls = 0;
    std::optional<int> failingRow;
    explicit DrawSpy(TForm1 &form)
    {
        // The handler is copied before it is replaced; the new one calls the copy, so the drawing
        // still happens while it is counted.
        TDrawColumnCellEvent bound = form.DBGrid1->OnDrawColumnCell;
        // The lambda holds a pointer to this spy, so the spy must exist whenever the grid paints
        // through it.
        form.DBGrid1->OnDrawColumnCell = [this, bound, grid = form.DBGrid1](QObject *sender, const QRect &rect,
                                                                            int dataCol, TColumn *column,
                                                                            TGridDrawState state) {
            ++calls;
            bound(sender, rect, dataCol, column, state);
            // The row is worked out from the vertical centre of the cell, and the exception comes
            // only after the window's own handler has done its work.
            if (failingRow && grid->rowAt(rect.center().y()) == *failingRow)
                throw EAbort();
        };
    }
};

}  // namespace

class PaintingTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

    // grab renders the viewport at once, without waiting for a pending repaint.
    static QImage Painted(TForm1 &form) { return form.DBGrid1->viewport()->grab().toImage(); }

    // Gives viewport coordinates, which the tests use directly as pixel coordinates in the grabbed
    // image.
    static QRect Cell(TForm1 &form, int row, int column)
    {
        return form.DBGrid1->visualRect(form.DBGrid1->model()->index(row, column));
    }

    // Checks the six cells of a row, first the fill and then the text colour, and returns the
    // first fault as text, or an empty string. The text colour is compared with what the same text
    // gives when drawn separately, since small letters may not reach the full colour. An empty
    // cell gives the fill on both sides and passes.
    static QString RowFault(TForm1 &form, const QImage &image, int row, QColor fill, QColor text)
    {
        for (int column = 0; column < 6; ++column) {
            const QRect cell = Cell(form, row, column);
            if (const QString fault = FillFault(image, cell, fill); !fault.isEmpty())
                return QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(fault);
            const QString shown = form.DBGrid1->model()->data(form.DBGrid1->model()->index(row, column)).toString();
            const QColor expected = ReferenceInk(cell.size(), image.format(), form.DBGrid1->font(), shown, fill, text);
            if (const QColor ink = StrongestInk(image, cell, fill); Distance(ink, expected) > 6)
                return QStringLiteral("row %1 column %2: text %3, expected %4 (%5 as drawn)")
                    .arg(row)
                    .arg(column)
                    .arg(ink.name(), expected.name(), text.name());
        }
        return {};
    }

private slots:
    // Sets the palette before the first window is shown, as the tests expect the grid to take its
    // selection and text colours from there.
    void initTestCase()
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Highlight, kHighlight);
        palette.setColor(QPalette::HighlightedText, kHighlightText);
        palette.setColor(QPalette::Text, kWindowText);
        QApplication::setPalette(palette);
        suite_.TestEveryGridModel();
        suite_.WriteFixture(FixtureRows());
    }

    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldPaintRowInColourOfItsCategory_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("recolourCity");
        QTest::addColumn<TColor>("fill");
        QTest::newRow("г in its initial colour") << int(City) << false << TColor(0x00E8FFFC);
        // Recolouring the label must change the row, which shows that the fill is read from the
        // label and is not a constant.
        QTest::newRow("г recoloured") << int(City) << true << kCityRecoloured;
        QTest::newRow("д") << int(Village) << true << TColor(0x00C7FED8);
        QTest::newRow("т") << int(Seteron) << true << TColor(0x00F0CAA6);
        QTest::newRow("п") << int(CityFirm) << true << TColor(0x00E2B4C8);
        QTest::newRow("дп takes the colour of its own label, not д's")
            << int(VillageFirm) << true << TColor(0x00BCD5FE);
        // The code must match exactly, with no trimming and no folding of case.
        QTest::newRow("capital Г is no code") << int(CapitalCity) << true << kGridColour;
        QTest::newRow("г with a trailing blank is no code") << int(CityBlankAfter) << true << kGridColour;
        QTest::newRow("г with a leading blank is no code") << int(CityBlankBefore) << true << kGridColour;
        QTest::newRow("capital ДП is no code") << int(CapitalVillageFirm) << true << kGridColour;
        QTest::newRow("пд is no code") << int(Reversed) << true << kGridColour;
        QTest::newRow("empty text") << int(Empty) << true << kGridColour;
        QTest::newRow("no value") << int(Null) << true << kGridColour;
        QTest::newRow("other letter") << int(Other) << true << kGridColour;
    }
    void shouldPaintRowInColourOfItsCategory()
    {
        QFETCH(int, row);
        QFETCH(bool, recolourCity);
        QFETCH(TColor, fill);
        TForm1 &form = suite_.Shown();
        if (recolourCity)
            form.Label8->SetColor(kCityRecoloured);
        form.Edit1->setText(QStringLiteral("Р"));
        QCOMPARE(form.ADOTable1->ViewCount(), int(RowCount));
        // None of the data rows is Current, so the selection colours do not cover the row under
        // test.
        QCOMPARE(form.ADOTable1->RecNo(), int(Current));
        const QString fault = RowFault(form, Painted(form), row, Packed(fill), kWindowText);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void shouldPaintCurrentRowInSelectionColours_data()
    {
        QTest::addColumn<bool>("gridFocused");
        QTest::newRow("focus in the grid") << true;
        QTest::newRow("focus in a search box") << false;
    }
    void shouldPaintCurrentRowInSelectionColours()
    {
        QFETCH(bool, gridFocused);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        QWidget *focus = gridFocused ? static_cast<QWidget *>(form.DBGrid1) : form.Edit1;
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        const QImage image = Painted(form);
        QString fault = RowFault(form, image, Current, kHighlight, kHighlightText);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Seteron shares the code т with the current row and must show the plain category colour,
        // so the selection has not spread to it.
        fault = RowFault(form, image, Seteron, Packed(clSkyBlue), kWindowText);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void shouldRepaintRowLeftBehindInItsCategoryColour_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("table moved to the next entry") << false;
        QTest::newRow("user clicked another row") << true;
    }
    void shouldRepaintRowLeftBehindInItsCategoryColour()
    {
        QFETCH(bool, byClick);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        // Waits until the screen shows the first row selected; otherwise the later check could
        // pass on a row that never was.
        QTRY_VERIFY(RowFault(form, OnScreen(form), Current, kHighlight, kHighlightText).isEmpty());
        if (byClick)
            QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, Cell(form, City, 2).center());
        else
            form.ADOTable1->Next();
        QCOMPARE(form.ADOTable1->RecNo(), int(City));
        // What counts is what the screen shows once the grid has caught up.
        QTRY_VERIFY2(RowFault(form, OnScreen(form), Current, Packed(clSkyBlue), kWindowText).isEmpty(),
                     qPrintable(RowFault(form, OnScreen(form), Current, Packed(clSkyBlue), kWindowText)));
        const QString fault = RowFault(form, OnScreen(form), City, kHighlight, kHighlightText);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void shouldDrawTextTwoPixelsInFromCellCorner_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("surname of a category row") << int(Village) << 0 << "РОМАШКИН";
        QTest::newRow("house in the middle column") << int(Village) << 3 << "12";
        QTest::newRow("telephone in the last column") << int(Other) << 5 << "21045";
        QTest::newRow("surname of the current row") << int(Current) << 0 << "РОМАШКИН";
        QTest::newRow("position of the current row") << int(Current) << 1 << "ШТУКАТУР";
    }
    void shouldDrawTextTwoPixelsInFromCellCorner()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        const QImage image = Painted(form);
        const QRect cell = Cell(form, row, column);
        // Taken from the corner, which the text does not reach, so the same steps work for
        // selected and ordinary rows.
        const QColor fill = image.pixelColor(cell.topLeft());
        const QRect ink = InkBounds(image, cell, fill);
        QVERIFY(!ink.isEmpty());

        // The same text with its top left corner at 2, 2 of a cell of its own.
        QImage reference(cell.size(), image.format());
        reference.fill(fill);
        QPainter painter(&reference);
        painter.setFont(form.DBGrid1->font());
        painter.setPen(StrongestInk(image, cell, fill));
        painter.drawText(QRect(2, 2, cell.width(), cell.height()), Qt::AlignLeft | Qt::AlignTop, text);
        painter.end();
        const QRect expected = InkBounds(reference, reference.rect(), fill);
        QVERIFY(!expected.isEmpty());
        // Letters do not begin exactly at the origin of their text, so the ink is compared with
        // that of the reference and not with 2, 2.
        QCOMPARE(ink.topLeft() - cell.topLeft(), expected.topLeft());
        // An equal size rules out text that is cut off or drawn in another size.
        QCOMPARE(ink.size(), expected.size());
    }

    void shouldDrawNothingOfTheEntriesWhileRowsHidden_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("before the first search") << "start";
        QTest::newRow("search box emptied") << "emptied";
        QTest::newRow("filter rejected") << "rejected";
    }
    void shouldDrawNothingOfTheEntriesWhileRowsHidden()
    {
        QFETCH(QString, how);
        TForm1 &form = suite_.Shown();
        if (how == u"emptied") {
            form.Edit1->setText(QStringLiteral("Р"));
            form.Edit1->clear();
        } else if (how == u"rejected") {
            form.Edit1->setText(QStringLiteral("Р%М"));
        }
        QVERIFY(!form.DataSource1->Enabled());
        // The grid colour equals the initial colour of г, so without this a row painted as г would
        // go unnoticed.
        form.Label8->SetColor(kCityRecoloured);
        DrawSpy spy(form);
        const QImage image = Painted(form);
        QCOMPARE(spy.calls, 0);
        // The one empty row under the titles, in the grid's colour and not selected.
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        for (int column = 0; column < 6; ++column) {
            const QRect cell = Cell(form, 0, column);
            const QString fault = FillFault(image, cell, Packed(kGridColour));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY(InkBounds(image, cell, Packed(kGridColour)).isEmpty());
        }

        // Shown again, every cell of every row is handed over once.
        form.Edit1->setText(QStringLiteral("Р"));
        Painted(form);
        // Six columns by 14 rows give 84 calls. A second paint in between would add to the count,
        // as would cells drawn twice.
        QCOMPARE(spy.calls, 6 * int(RowCount));
    }

    void shouldPaintEmptyRowOfEmptyViewAsCurrent()
    {
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("ЯЯЯ"));
        // Unlike a rejected filter, a search that finds nothing leaves the data source enabled, so
        // the blank row is drawn as the current one and its six cells do go to the handler.
        QVERIFY(form.DataSource1->Enabled());
        QCOMPARE(form.ADOTable1->ViewCount(), 0);
        QVERIFY(form.Edit1->hasFocus());
        DrawSpy spy(form);
        const QImage image = Painted(form);
        QCOMPARE(spy.calls, 6);
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        for (int column = 0; column < 6; ++column) {
            const QRect cell = Cell(form, 0, column);
            const QString fault = FillFault(image, cell, kHighlight);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY(InkBounds(image, cell, kHighlight).isEmpty());
        }
        // Below it the grid's own colour: there is no second row.
        const QRect below = Cell(form, 0, 0).translated(0, Cell(form, 0, 0).height() + 1);
        QCOMPARE(image.pixelColor(below.topLeft() + QPoint(1, 1)), Packed(kGridColour));
    }

    void shouldLeaveCurrentEntryInFocusAfterDrawing_data()
    {
        QTest::addColumn<bool>("handlerFails");
        QTest::newRow("handler returns") << false;
        QTest::newRow("handler fails in the last row") << true;
    }
    void shouldLeaveCurrentEntryInFocusAfterDrawing()
    {
        QFETCH(bool, handlerFails);
        TForm1 &form = suite_.Shown();
        form.Edit1->setText(QStringLiteral("Р"));
        // Moves off the first entry, so that a return to the first record instead of the current
        // one would be noticed.
        form.ADOTable1->Next();
        // Lets pending events run before the counters are attached, so they see only the paint
        // below.
        QTest::qWait(0);
        DrawSpy spy(form);
        // With the failure in the last row, the entry in focus has to be restored on the way out
        // of an exception as well.
        if (handlerFails)
            spy.failingRow = RowCount - 1;
        QSignalSpy moves(form.ADOTable1, &TADOTable::CurrentChanged);
        Painted(form);
        QVERIFY(spy.calls > 0);
        // Going through the rows for drawing must not announce a change of the current entry.
        QCOMPARE(moves.count(), 0);
        QCOMPARE(form.ADOTable1->RecNo(), int(City));
        // The last row drawn was another entry; reading a field gives the current one again.
        QCOMPARE(form.ADOTable1->FieldByName(QStringLiteral("ПРИМЕЧАНИЕ"))->AsString(), QStringLiteral("г"));
    }
};

// Needs a full QApplication, as the tests show and grab widgets.
QTEST_MAIN(PaintingTest)
#include "tst_painting.moc"

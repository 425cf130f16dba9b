// The result grid's columns: their widths as shares of the grid's width, kept
// through every resize, and the sort by a click on a column's title.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TStaticText.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QHeaderView>
#include <QTest>

#include <optional>

namespace {

using Widths = QList<int>;

// ФАМИЛИЯ, УЛИЦА, ДОМ, КВАРТИРА, ТЕЛЕФОН, ПРИМЕЧАНИЕ, ДОЛЖНОСТЬ. Each column
// orders the hits of "И" differently from the stored order and from the others.
const std::vector<DirectoryFixture::Row> kRows = {
    {"ИВАНОВ Б", "УЛ.МИРА", "9", "12", "21345", "г", "ТОКАРЬ"},
    {"ИВАНОВ А", "УЛ.ЛЕНИНА", "10", "3", "30001", "д", "ВРАЧ"},
    {"ИЛЬИН", "ПЕР.ТИХИЙ", "2", "100", "21000", "п", "ИНЖЕНЕР"},
    {"ПЕТРОВ", "УЛ.АРБАТ", "1", "1", "11111", "г", "АГРОНОМ"},
    {"ИГОРЕВ", "УЛ.ЛЕСНАЯ", "33", "7", "65000", "т", "БУХГАЛТЕР"},
};

// Mouse and paint events of a header go to its viewport, so the tests below send their clicks to
// Titles(form)->viewport() and install their event filter there.
QHeaderView *Titles(TForm1 &form) { return form.DBGrid1->horizontalHeader(); }

// The widths by position, the leftmost first.
Widths WidthsByPosition(TForm1 &form)
{
    // Items() goes by position, so once a title has been dragged the first entry is the width of
    // whichever column now stands leftmost.
    Widths widths;
    TDBGridColumns *columns = form.DBGrid1->Columns();
    for (int position = 0; position < columns->Count(); ++position)
        widths << columns->Items(position)->Width();
    return widths;
}

// Walks the columns in the same order as WidthsByPosition, so entry n of both lists describes the
// same column.
QStringList FieldsByPosition(TForm1 &form)
{
    QStringList fields;
    TDBGridColumns *columns = form.DBGrid1->Columns();
    for (int position = 0; position < columns->Count(); ++position)
        fields << columns->Items(position)->FieldName;
    return fields;
}

// Finds a column by its field wherever it stands now. A field that no column shows gives -1, which
// matches none of the expected shares.
int WidthOf(TForm1 &form, const QString &field)
{
    TDBGridColumns *columns = form.DBGrid1->Columns();
    for (int position = 0; position < columns->Count(); ++position)
        if (columns->Items(position)->FieldName == field)
            return columns->Items(position)->Width();
    return -1;
}

// The centre of a title in the title row's viewport.
QPoint TitleCentre(TForm1 &form, const QString &caption)
{
    // The index is the header's logical one, which stays with a column when its title moves.
    // sectionViewportPosition turns it into the present place on screen, so the point is right
    // after a move or a resize too.
    QHeaderView *titles = Titles(form);
    for (int index = 0; index < form.DBGrid1->ColumnCount(); ++index)
        if (form.DBGrid1->Column(index)->Title.Caption == caption)
            return {titles->sectionViewportPosition(index) + titles->sectionSize(index) / 2, titles->height() / 2};
    // A caption that no column has gives a null point, which QTest takes as the centre of the
    // widget. Captions passed in must therefore match the titles exactly.
    return {};
}

// The border right of the leftmost column, where the header offers its resize grip.
QPoint FirstBorder(TForm1 &form)
{
    // logicalIndex(0) asks which section is leftmost now, since the position and size calls below
    // want a logical index. The -1 keeps the point on the last pixel of that section instead of
    // the first pixel of the next one.
    QHeaderView *titles = Titles(form);
    const int first = titles->logicalIndex(0);
    return {titles->sectionViewportPosition(first) + titles->sectionSize(first) - 1, titles->height() / 2};
}

// Drags in four moves, for by = 60 at 15, 30, 45 and 60 pixels, then releases at the last point.
// The start is worked out once before the press, because FirstBorder would give another point as
// soon as the column grows.
void DragBorder(TForm1 &form, int by)
{
    QWidget *row = Titles(form)->viewport();
    const QPoint from = FirstBorder(form);
    QTest::mousePress(row, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(row, from + QPoint(by * step / 4, 0));
    QTest::mouseRelease(row, Qt::LeftButton, {}, from + QPoint(by, 0));
}

// Records the widths of the columns as the title row is painted for the first time.
class FirstPaintWidths : public QObject {
public:
    // Has to be constructed before the window is shown, or the first paint is already over. Qt
    // drops the filter by itself when this object is destroyed at the end of the test.
    explicit FirstPaintWidths(TForm1 &form) : form_(form) { Titles(form)->viewport()->installEventFilter(this); }
    // Empty until the first paint, so a test can wait on has_value().
    std::optional<Widths> widths;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter runs before the watched widget handles the event, so these are the widths that
        // this paint is about to draw. Later paints are ignored once a value is there.
        if (event->type() == QEvent::Paint && !widths)
            widths = WidthsByPosition(form_);
        // Lets the event go on to the title row, which paints as usual.
        return false;
    }

private:
    TForm1 &form_;
};

}  // namespace

// Every test gets its window from suite_: Made() where something must happen before the window
// shows, Shown() where the test starts on a visible one. The expected widths follow from the
// grid's width by position: a quarter for the first three columns, an eighteenth for the next two
// and a tenth for the last.
class ColumnsTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

private slots:
    void initTestCase() { suite_.WriteFixture(kRows); }

    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldSetWidthsAsSharesOfGrid_data()
    {
        QTest::addColumn<bool>("beforeShowing");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<Widths>("widths");
        // 573 / 4 = 143, 573 / 18 = 31 and 573 / 10 = 57, each rounded down. In every row but the
        // one below the smallest size the grid is 192 narrower than the window: 765 - 192 = 573.
        QTest::newRow("opened at the layout's size") << true << 765 << 573 << Widths{143, 143, 143, 31, 31, 57};
        QTest::newRow("opened at the smallest size") << true << 492 << 300 << Widths{75, 75, 75, 16, 16, 30};
        QTest::newRow("opened wider, remainders dropped") << true << 771 << 579 << Widths{144, 144, 144, 32, 32, 57};
        QTest::newRow("narrowed to the smallest size") << false << 492 << 300 << Widths{75, 75, 75, 16, 16, 30};
        // Asks for 400 but expects the same 300 grid as at 492: the window does not get narrower
        // than its smallest size.
        QTest::newRow("narrowed below the smallest size") << false << 400 << 300 << Widths{75, 75, 75, 16, 16, 30};
        QTest::newRow("widened, remainders dropped") << false << 771 << 579 << Widths{144, 144, 144, 32, 32, 57};
        // 1000 / 18 = 55.6 gives 55, so remainders are dropped, not rounded, at large sizes too.
        QTest::newRow("widened a lot") << false << 1192 << 1000 << Widths{250, 250, 250, 55, 55, 100};
    }
    void shouldSetWidthsAsSharesOfGrid()
    {
        QFETCH(bool, beforeShowing);
        QFETCH(int, clientWidth);
        QFETCH(int, gridWidth);
        QFETCH(Widths, widths);
        TForm1 &form = suite_.Made();
        FirstPaintWidths firstPaint(form);
        if (beforeShowing)
            form.resize(clientWidth, form.height());
        WindowFixture::ShowActive(form);
        // The paint comes through the event loop some time after the window is shown, so this
        // waits for it.
        QTRY_VERIFY(firstPaint.widths.has_value());
        if (beforeShowing) {
            // The layout's own widths never show.
            QCOMPARE(*firstPaint.widths, widths);
        } else {
            QCOMPARE(*firstPaint.widths, (Widths{143, 143, 143, 31, 31, 57}));
            form.resize(clientWidth, form.height());
        }
        // Compared straight after the resize, without waiting: the grid and its columns have to
        // follow within the resize itself.
        QCOMPARE(form.DBGrid1->width(), gridWidth);
        QCOMPARE(WidthsByPosition(form), widths);
    }

    void shouldRestoreDraggedWidthAtHeightOnlyResize()
    {
        TForm1 &form = suite_.Shown();
        DragBorder(form, 60);
        // The drag has to be seen to work first, else the next comparison would pass on widths
        // that never changed.
        QCOMPARE(WidthsByPosition(form).value(0), 143 + 60);
        // The grid's width stays at 573 here, so the shares come out as before and the dragged 203
        // goes back to 143. A resize in height alone is enough to set them again.
        form.resize(form.width(), form.height() + 40);
        QCOMPARE(WidthsByPosition(form), (Widths{143, 143, 143, 31, 31, 57}));
    }

    // A real drag of the title "Телефон" to the far left: the release sorts
    // by the moved column, and the shares follow the new positions.
    void shouldGiveMovedColumnShareOfItsNewPlace()
    {
        TForm1 &form = suite_.Shown();
        QWidget *row = Titles(form)->viewport();
        const QPoint from = TitleCentre(form, QStringLiteral("Телефон"));
        // Five pixels from the left edge lies well inside the leftmost title, so the dragged
        // column lands in front of it.
        const QPoint to(5, from.y());
        QTest::mousePress(row, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(row, from + (to - from) * step / 8);
        QTest::mouseRelease(row, Qt::LeftButton, {}, to);
        QCOMPARE(FieldsByPosition(form), (QStringList{"ТЕЛЕФОН", "ФАМИЛИЯ", "ДОЛЖНОСТЬ", "УЛИЦА", "ДОМ", "КВАРТИРА"}));
        QCOMPARE(form.ADOTable1->Sort(), QStringLiteral("ТЕЛЕФОН ASC"));

        form.resize(771, form.height());
        QCOMPARE(WidthsByPosition(form), (Widths{144, 144, 144, 32, 32, 57}));
        // The phone column was last and had a tenth; now first, it gets 579 / 4 = 144. The flat
        // column has become last and gets 57, and the street column, pushed from third to fourth
        // place, gets 32.
        QCOMPARE(WidthOf(form, QStringLiteral("ТЕЛЕФОН")), 579 / 4);
        QCOMPARE(WidthOf(form, QStringLiteral("КВАРТИРА")), 579 / 10);
        QCOMPARE(WidthOf(form, QStringLiteral("УЛИЦА")), 579 / 18);
    }

    void shouldSortByClickedTitleThroughLaterSearches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sort");
        // The column's index in the grid, for reading its cells back after the sort.
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("Фамилия / Предприятие")
            << "Фамилия / Предприятие"
            << "ФАМИЛИЯ ASC" << 0 << QStringList{"ИВАНОВ А", "ИВАНОВ Б", "ИГОРЕВ", "ИЛЬИН"};
        QTest::newRow("Должность") << "Должность"
                                   << "ДОЛЖНОСТЬ ASC" << 1 << QStringList{"БУХГАЛТЕР", "ВРАЧ", "ИНЖЕНЕР", "ТОКАРЬ"};
        QTest::newRow("Улица") << "Улица"
                               << "УЛИЦА ASC" << 2 << QStringList{"ПЕР.ТИХИЙ", "УЛ.ЛЕНИНА", "УЛ.ЛЕСНАЯ", "УЛ.МИРА"};
        // Text order puts "10" before "2"; as numbers the same houses would come as 2, 9, 10, 33.
        QTest::newRow("Дом, house numbers as text") << "Дом"
                                                    << "ДОМ ASC" << 3 << QStringList{"10", "2", "33", "9"};
        QTest::newRow("Кв., by its field not its title") << "Кв."
                                                         << "КВАРТИРА ASC" << 4 << QStringList{"100", "12", "3", "7"};
        QTest::newRow("Телефон") << "Телефон"
                                 << "ТЕЛЕФОН ASC" << 5 << QStringList{"21000", "21345", "30001", "65000"};
    }
    void shouldSortByClickedTitleThroughLaterSearches()
    {
        QFETCH(QString, title);
        QFETCH(QString, sort);
        QFETCH(int, column);
        QFETCH(QStringList, ordered);
        TForm1 &form = suite_.Shown();
        // Typing runs a search, so there is a filter and a status text that the click could
        // disturb. Both are noted before it.
        form.Edit1->setText(QStringLiteral("ИВ"));
        const QString filter = form.ADOTable1->Filter();
        const QString status = form.Label7->Caption();

        QTest::mouseClick(Titles(form)->viewport(), Qt::LeftButton, {}, TitleCentre(form, title));
        QCOMPARE(form.ADOTable1->Sort(), sort);
        // The click sorts and does nothing else.
        QCOMPARE(form.ADOTable1->Filter(), filter);
        QVERIFY(form.ADOTable1->Filtered());
        QVERIFY(form.DataSource1->Enabled());
        QCOMPARE(form.Label7->Caption(), status);
        QCOMPARE(form.Edit1->Text(), QStringLiteral("ИВ"));
        // The click lands on the title row, yet the grid itself is expected to hold the focus
        // afterwards.
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);

        // A new search after the click: "И" finds four of the five rows, all but ПЕТРОВ, and they
        // must come in the order of the clicked column.
        form.Edit1->setText(QStringLiteral("И"));
        QCOMPARE(form.Label7->Caption(), QStringLiteral("Найдено 4 строк"));
        QCOMPARE(WindowFixture::ColumnTexts(form.DBGrid1, column), ordered);
        // The new search also puts the current record on the first row of the sorted result.
        QCOMPARE(form.ADOTable1->RecNo(), 0);
        QCOMPARE(form.ADOTable1->Sort(), sort);
    }

    void shouldNotSortWithoutLeftClickOnTitle_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("right button on a title") << "right";
        QTest::newRow("release right of the last column") << "past the last";
        QTest::newRow("release after a border drag") << "border drag";
        QTest::newRow("release in the rows") << "rows";
        QTest::newRow("release outside the window") << "outside";
    }
    void shouldNotSortWithoutLeftClickOnTitle()
    {
        QFETCH(QString, gesture);
        TForm1 &form = suite_.Shown();
        QWidget *row = Titles(form)->viewport();
        if (gesture == u"right") {
            QTest::mouseClick(row, Qt::RightButton, {}, TitleCentre(form, QStringLiteral("Улица")));
        } else if (gesture == u"past the last") {
            const QPoint past(row->width() - 4, row->height() / 2);
            // The shares add up to 548 of the grid's 573, which leaves room right of the last
            // title. The -1 confirms that the point is on no column.
            QCOMPARE(Titles(form)->logicalIndexAt(past), -1);
            QTest::mouseClick(row, Qt::LeftButton, {}, past);
        } else if (gesture == u"rows" || gesture == u"outside") {
            // Pressed on a title, the title row keeps the mouse: the release
            // comes to it wherever the pointer is.
            const QPoint from = TitleCentre(form, QStringLiteral("Улица"));
            // Straight down from the title's centre, so only the height of the release tells it
            // from a plain click.
            QPoint to(from.x(), row->height() + 40);
            if (gesture == u"rows") {
                QWidget *rows = form.DBGrid1->viewport();
                // Makes sure the release really falls among the rows, whatever the layout; the
                // next branch checks likewise that its point is outside the window.
                QVERIFY(rows->rect().contains(rows->mapFrom(&form, row->mapTo(&form, to))));
            } else {
                to.setY(row->mapFrom(&form, QPoint(0, form.height() + 40)).y());
                QVERIFY(!form.rect().contains(row->mapTo(&form, to)));
            }
            QTest::mousePress(row, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(row, from + (to - from) * step / 4);
            QTest::mouseRelease(row, Qt::LeftButton, {}, to);
        } else {
            DragBorder(form, 40);
            QCOMPARE(WidthsByPosition(form).value(0), 143 + 40);
            // The release point lies on a title, so the missing sort comes from the drag and not
            // from a release beside the columns.
            QVERIFY(Titles(form)->logicalIndexAt(FirstBorder(form)) >= 0);
        }
        // The table starts unsorted, so an empty sort means the gesture did nothing.
        QCOMPARE(form.ADOTable1->Sort(), QString());
        // The same row takes a left click as usual.
        QTest::mouseClick(row, Qt::LeftButton, {}, TitleCentre(form, QStringLiteral("Улица")));
        QCOMPARE(form.ADOTable1->Sort(), QStringLiteral("УЛИЦА ASC"));
    }

    void shouldShowBoxForEveryTitleClickOnClosedTable()
    {
        TForm1 &form = suite_.Shown(false);
        QWidget *row = Titles(form)->viewport();
        // The second click on the same title must bring a box again, hence "Дом" twice and three
        // boxes in all.
        for (const char *title : {"Дом", "Дом", "Телефон"})
            QTest::mouseClick(row, Qt::LeftButton, {}, TitleCentre(form, QString::fromUtf8(title)));
        QTRY_COMPARE(suite_.Catcher().Texts(), QStringList(3, WindowFixture::kClosedTable));
        for (const MessageBoxCatcher::Box &box : suite_.Catcher().boxes) {
            QCOMPARE(box.title, QStringLiteral("Vekora 3"));
            QCOMPARE(box.icon, QMessageBox::Critical);
        }
        suite_.Catcher().boxes.clear();
        // The shares do not depend on an open table: the resize sets them here as well.
        form.resize(771, form.height());
        QCOMPARE(WidthsByPosition(form), (Widths{144, 144, 144, 32, 32, 57}));
    }
};

// Makes the QApplication before the test object, so suite_ is constructed with an application
// already there.
QTEST_MAIN(ColumnsTest)
#include "tst_columns.moc"

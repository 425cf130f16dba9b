// The main window as the user first sees it: where everything stands, how it
// follows a resize, the tab order, the limits of the boxes and the colours.
#include "Unit1.h"
#include "TDBGrid.h"
#include "TImage.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

namespace {

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// Renders the widget with its children and reads one pixel of the result. The point is in widget
// coordinates, which match the image's pixels only at a device pixel ratio of 1.
QColor PixelAt(QWidget *widget, QPoint point) { return widget->grab().toImage().pixelColor(point); }

}  // namespace

// Compares the window with fixed numbers: places, sizes, fonts, colours, limits and field objects.
// Most tests take the window from Shown(). Those that look at what is set before the first show,
// or need no display, take it from suite_.Laid() instead. Much of the arithmetic rests on a client
// area of 765 by 326 pixels, so several tests check that size before anything else.
class LayoutTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

    // Gives the window after it has been shown and activated, as the tests of geometry, focus and
    // painting need it.
    TForm1 &Shown()
    {
        TForm1 &form = suite_.Laid();
        WindowFixture::ShowActive(form);
        return form;
    }

private slots:
    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    // The picture and the icons are read as the format their files name. Left
    // to guess, Qt loads every image plugin installed to ask each about the
    // file, a cost at every start; reading one the guessing way shows that
    // this check sees the plugins come in.
    void shouldShowArtworkWithoutLoadingImagePlugins()
    {
        // On Linux this file lists the libraries mapped into the process, and Qt keeps its image
        // plugins in a directory called imageformats. If the file cannot be opened the answer is
        // false, which the last check of this test would reveal.
        const auto pluginsLoaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
        };
        // Plugins stay loaded once they are in, so this test has to run before any other that
        // might load them. Qt Test runs the slots in the order of their declaration, which makes
        // this one the first.
        QVERIFY2(!pluginsLoaded(), "image plugins were loaded before the window was made");
        TForm1 &form = Shown();
        // Painting the picture and asking for an icon pixmap force both to be read by now, even if
        // reading was put off until first use.
        form.Image1->grab();
        QVERIFY(!form.windowIcon().pixmap(48).isNull());
        QVERIFY2(!pluginsLoaded(), "showing the window loaded the image plugins");

        // No format is given here, so Qt has to find it out. This must come last, since it brings
        // in the very plugins whose absence is checked above.
        QImageReader guessing(QStringLiteral(":/artwork/icon16.png"));
        QVERIFY(!guessing.read().isNull());
        QVERIFY2(pluginsLoaded(), "the check does not see plugins that are loaded");
    }

    // Told the format, Qt's reader no longer looks whether the file is there
    // and complains on the console about a file it cannot open.
    void shouldDrawNothingQuietlyForMissingPicture()
    {
        // The pattern matches any message with at least one character, so any warning at all from
        // here on fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        TImage image;
        image.resize(20, 20);
        image.SetPicture(QStringLiteral(":/artwork/missing.png"));
        QCOMPARE(image.Picture(), QStringLiteral(":/artwork/missing.png"));
        // Painting is the last moment at which the missing file could be opened and complained
        // about.
        image.grab();
    }

    void shouldPlaceComponentsAsLaidOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // The names are object names and the rectangles are relative to each component's parent.
        // The legend labels therefore count from the corner of Panel1, not from that of the
        // window.
        QTest::newRow("picture") << "Image1" << QRect(0, 0, 306, 311);
        QTest::newRow("grid") << "DBGrid1" << QRect(184, 8, 573, 310);
        QTest::newRow("surname box") << "Edit1" << QRect(8, 24, 169, 19);
        QTest::newRow("position box") << "Edit2" << QRect(8, 64, 169, 19);
        QTest::newRow("street box") << "Edit3" << QRect(8, 104, 169, 19);
        QTest::newRow("house box") << "Edit4" << QRect(8, 152, 33, 19);
        QTest::newRow("flat box") << "Edit5" << QRect(56, 152, 49, 19);
        QTest::newRow("telephone box") << "Edit6" << QRect(120, 152, 57, 19);
        QTest::newRow("status line") << "Label7" << QRect(8, 224, 169, 16);
        QTest::newRow("legend") << "Panel1" << QRect(8, 250, 169, 67);
        QTest::newRow("first legend label inside the frame") << "Label8" << QRect(1, 1, 167, 13);
        QTest::newRow("last legend label") << "Label12" << QRect(1, 53, 167, 13);
    }
    void shouldPlaceComponentsAsLaidOut()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TForm1 &form = Shown();
        // Anchored components move with the window, so a window of another size would make every
        // place below look wrong.
        QCOMPARE(form.size(), QSize(765, 326));
        // findChild() searches the whole tree, so it also finds the labels inside the legend
        // panel.
        auto *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
    }

    void shouldOpenWithOuterCornerAtLayoutPlace_data()
    {
        QTest::addColumn<bool>("nativeBeforeShow");
        QTest::newRow("shown as made") << false;
        // Asking for winId() makes the native window early. The place must come out the same
        // whether the window system learns of it before the first show or during it.
        QTest::newRow("its window made before the first show") << true;
    }
    void shouldOpenWithOuterCornerAtLayoutPlace()
    {
        QFETCH(bool, nativeBeforeShow);
        TForm1 &form = suite_.Laid();
        if (nativeBeforeShow)
            QVERIFY(form.winId());
        WindowFixture::ShowActive(form);
        // A window manager may move and frame the window some time after it is shown, so the
        // comparison is repeated until it holds or times out.
        QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(199, 119));
        QCOMPARE(form.size(), QSize(765, 326));
        // The frame is outside the place, not inside the client area.
        QCOMPARE(form.geometry().topLeft() - form.frameGeometry().topLeft(),
                 QPoint(form.windowHandle()->frameMargins().left(), form.windowHandle()->frameMargins().top()));
    }

    void shouldFollowAnchorsOnResize_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("grid");
        QTest::addColumn<int>("statusTop");
        QTest::addColumn<int>("legendTop");
        // The grid keeps 8 pixels to the right and bottom edges, and the status line and legend
        // keep their distance from the bottom: 326 - 224 = 102 and 326 - 250 = 76. At 1000 by 600
        // the grid is therefore 1000 - 184 - 8 = 808 wide and 600 - 8 - 8 = 584 high, with the
        // tops at 600 - 102 = 498 and 600 - 76 = 524.
        QTest::newRow("smallest allowed") << QSize(492, 321) << QRect(184, 8, 300, 305) << 219 << 245;
        QTest::newRow("larger") << QSize(1000, 600) << QRect(184, 8, 808, 584) << 498 << 524;
        // The request is smaller than the window allows, so the expected numbers are those of 492
        // by 321.
        QTest::newRow("below the minimum is held at it") << QSize(300, 200) << QRect(184, 8, 300, 305) << 219 << 245;
    }
    void shouldFollowAnchorsOnResize()
    {
        QFETCH(QSize, client);
        QFETCH(QRect, grid);
        QFETCH(int, statusTop);
        QFETCH(int, legendTop);
        TForm1 &form = Shown();
        form.resize(client);
        QCOMPARE(form.DBGrid1->geometry(), grid);
        QCOMPARE(form.Label7->y(), statusTop);
        QCOMPARE(form.Panel1->y(), legendTop);
        // These keep their place and size however the window is resized. The lowest box ends at y
        // = 170, well above the status line's smallest top of 219.
        QCOMPARE(form.Label7->x(), 8);
        QCOMPARE(form.Edit6->geometry(), QRect(120, 152, 57, 19));
        QCOMPARE(form.Image1->geometry(), QRect(0, 0, 306, 311));
        // The status line and the legend stay clear of the lowest box.
        QVERIFY(form.Label7->y() > form.Edit6->geometry().bottom());
    }

    void shouldShowCaptionAndTitles()
    {
        TForm1 &form = Shown();
        QCOMPARE(form.windowTitle(), QStringLiteral("Vekora3 Телефонный справочник г.Мирославск - 2005г."));
        const QStringList titles = {"Фамилия / Предприятие", "Должность", "Улица", "Дом", "Кв.", "Телефон"};
        const QStringList fields = {"ФАМИЛИЯ", "ДОЛЖНОСТЬ", "УЛИЦА", "ДОМ", "КВАРТИРА", "ТЕЛЕФОН"};
        QCOMPARE(form.DBGrid1->Columns()->Count(), 6);
        // The title is checked both in the column object and in the model that feeds the header,
        // so that the two cannot drift apart.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(form.DBGrid1->Columns()->Items(i)->Title.Caption, titles[i]);
            QCOMPARE(form.DBGrid1->Columns()->Items(i)->FieldName, fields[i]);
            QCOMPARE(form.DBGrid1->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titles[i]);
        }
        const QStringList legend = {"Городские абоненты", "Деревенские абоненты", "Абоненты Сетерон",
                                    "Городские предприятия", "Деревенские предприятия"};
        const TLabel *labels[] = {form.Label8, form.Label9, form.Label10, form.Label11, form.Label12};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(labels[i]->Caption(), legend[i]);
        QVERIFY(form.Label7->Caption().isEmpty());
        QVERIFY(form.DataSource1->Enabled());
        // The columns and titles are there although the table has not been opened.
        QVERIFY(!form.ADOTable1->Active());
    }

    void shouldUseElevenPixelFonts()
    {
        TForm1 &form = Shown();
        // pixelSize() gives -1 for a font set in points, so these checks also make sure that the
        // size is fixed in pixels and does not vary with the screen's resolution.
        QCOMPARE(form.Edit1->font().pixelSize(), 11);
        QCOMPARE(form.Label8->font().pixelSize(), 11);
        QCOMPARE(form.DBGrid1->font().pixelSize(), 11);
        QVERIFY(!form.DBGrid1->font().bold());
        QVERIFY(form.DBGrid1->TitleFont().bold());
        QCOMPARE(form.DBGrid1->TitleFont().pixelSize(), 11);
        // This is the name asked for, while QFontInfo below tells which face was really found for
        // it.
        QCOMPARE(form.FontName(), QStringLiteral("MS Sans Serif"));
        // Not installed here: the face with its metrics stands in.
        QCOMPARE(QFontInfo(form.Edit1->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(form.DBGrid1->TitleFont()).family(), QStringLiteral("Liberation Sans"));
        // The face actually used draws Cyrillic.
        QVERIFY(QFontMetrics(form.Edit1->font()).inFont(u'Ж'));
    }

    void shouldFitEveryTitleAndLegendCaptionInItsCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");  // of the grid; -1 for a legend label
        QTest::newRow("surname title") << "DBGrid1" << 0;
        QTest::newRow("position title") << "DBGrid1" << 1;
        QTest::newRow("street title") << "DBGrid1" << 2;
        QTest::newRow("house title") << "DBGrid1" << 3;
        QTest::newRow("flat title") << "DBGrid1" << 4;
        QTest::newRow("telephone title") << "DBGrid1" << 5;
        QTest::newRow("city subscribers") << "Label8" << -1;
        QTest::newRow("village subscribers") << "Label9" << -1;
        QTest::newRow("Сетерон subscribers") << "Label10" << -1;
        QTest::newRow("city enterprises") << "Label11" << -1;
        QTest::newRow("village enterprises") << "Label12" << -1;
    }
    void shouldFitEveryTitleAndLegendCaptionInItsCell()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        TForm1 &form = Shown();
        QCOMPARE(form.size(), QSize(765, 326));
        QString text;
        QFont font;
        QWidget *device = nullptr;
        int room = 0;
        if (column >= 0) {
            // Title cells belong to the header, so text, font and width come from the grid and not
            // from a widget of their own.
            text = form.DBGrid1->Columns()->Items(column)->Title.Caption;
            font = form.DBGrid1->TitleFont();
            device = form.DBGrid1->horizontalHeader()->viewport();
            // A title starts 2 pixels in; the column's last pixel is its line.
            room = form.DBGrid1->horizontalHeader()->sectionSize(column) - 3;
        } else {
            auto *label = form.findChild<TLabel *>(name);
            QVERIFY(label);
            text = label->Caption();
            font = label->font();
            device = label;
            // The contents rectangle leaves out the label's frame and margins, where no text is
            // drawn.
            room = label->contentsRect().width();
        }
        QVERIFY(!text.isEmpty());
        // Measured for the widget that draws the text, so that the font is resolved for the same
        // device.
        const QFontMetrics metrics(font, device);
        // The advance is where a next character would start, and the last glyph may reach beyond
        // it. The bounding rectangle's right edge is the last pixel covered, hence the 1 added to
        // make it a width. The larger of the two is what the text needs.
        const int needed = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
        // The message names the face and size in use, because a different substitute font is a
        // likely reason for a text that no longer fits.
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\" needs %2 px of %3 px in %4 %5 px")
                                                .arg(text)
                                                .arg(needed)
                                                .arg(room)
                                                .arg(QFontInfo(font).family())
                                                .arg(QFontInfo(font).pixelSize())));
    }

    void shouldRunTabOrderThroughGridAndBoxes()
    {
        TForm1 &form = Shown();
        // The grid stands at both ends so that the walk forward closes the circle: seven Tabs lead
        // from entry 0 to entry 7.
        QWidget *const order[] = {form.DBGrid1, form.Edit1, form.Edit2, form.Edit3,
                                  form.Edit4,   form.Edit5, form.Edit6, form.DBGrid1};
        form.DBGrid1->setFocus();
        // Focus may arrive only once the window is active, so this waits for it. The key clicks
        // below go to whatever widget has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), form.DBGrid1);
        for (int i = 1; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Starts from the grid at entry 7 and walks back through the same list, down to the grid
        // at entry 0.
        for (int i = 6; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // The panel and the status line take no focus, so neither can become a stop between the
        // boxes.
        QCOMPARE(form.Panel1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form.Label7->focusPolicy(), Qt::NoFocus);
    }

    void shouldLimitTypedAndPastedText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("surname") << "Edit1" << 55;
        QTest::newRow("position") << "Edit2" << 55;
        QTest::newRow("street") << "Edit3" << 55;
        QTest::newRow("house") << "Edit4" << 4;
        QTest::newRow("flat") << "Edit5" << 4;
        QTest::newRow("telephone") << "Edit6" << 6;
    }
    void shouldLimitTypedAndPastedText()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        TForm1 &form = Shown();
        auto *edit = form.findChild<TEdit *>(box);
        QVERIFY(edit);
        edit->OnChange = nullptr;  // the search behind the box is not what this checks
        QCOMPARE(edit->MaxLength(), limit);
        edit->setFocus();
        // 70 is more than the largest limit, 55, and the digit is a character that translation
        // leaves alone.
        QTest::keyClicks(edit, QString(70, u'1'));
        QCOMPARE(edit->Text().size(), limit);
        edit->clear();
        // Another digit than the one typed, so that text left over from the typing cannot pass for
        // pasted text.
        QGuiApplication::clipboard()->setText(QString(70, u'7'));
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->Text(), QString(limit, u'7'));
    }

    void shouldPaintLayoutColours_data()
    {
        QTest::addColumn<QString>("component");  // that the point falls on; empty for the window itself
        QTest::addColumn<QPoint>("point");       // in window coordinates
        QTest::addColumn<QColor>("colour");
        // Each point is the component's corner plus an offset within it: the surname box at (8,
        // 24) with (150, 9) gives (158, 33), right of any short text. An offset of 0 in x falls on
        // the frame.
        QTest::newRow("title row blue") << "DBGrid1" << QPoint(184 + 100, 8 + 3) << Rgb(39, 96, 187);
        QTest::newRow("grid cells cream") << "DBGrid1" << QPoint(184 + 200, 8 + 150) << Rgb(252, 255, 232);
        QTest::newRow("surname box cream") << "Edit1" << QPoint(8 + 150, 24 + 9) << Rgb(252, 255, 232);
        QTest::newRow("box frame black") << "Edit1" << QPoint(8, 24 + 9) << Rgb(0, 0, 0);
        QTest::newRow("status line cream") << "Label7" << QPoint(8 + 5, 224 + 8) << Rgb(252, 255, 232);
        QTest::newRow("status frame black") << "Label7" << QPoint(8, 224 + 8) << Rgb(0, 0, 0);
        // The panel's corner, 1 pixel of frame, then a spot near the label's left edge: (8 + 1 +
        // 2, 250 + 1 + 6) is (11, 257). The labels are 13 pixels high, so their tops within the
        // panel are 1, 14, 27, 40 and 53.
        QTest::newRow("legend city subscribers") << "Label8" << QPoint(8 + 1 + 2, 250 + 1 + 6) << Rgb(252, 255, 232);
        QTest::newRow("legend village subscribers")
            << "Label9" << QPoint(8 + 1 + 2, 250 + 14 + 6) << Rgb(216, 254, 199);
        QTest::newRow("legend Сетерон") << "Label10" << QPoint(8 + 1 + 2, 250 + 27 + 6) << Rgb(166, 202, 240);
        QTest::newRow("legend city enterprises") << "Label11" << QPoint(8 + 1 + 2, 250 + 40 + 6) << Rgb(200, 180, 226);
        QTest::newRow("legend village enterprises")
            << "Label12" << QPoint(8 + 1 + 2, 250 + 53 + 6) << Rgb(254, 213, 188);
        QTest::newRow("legend frame black") << "Panel1" << QPoint(8, 250 + 30) << Rgb(0, 0, 0);
        // The picture ends above y = 311 and the legend above y = 317, so at 320 only the window
        // itself is left.
        QTest::newRow("window blue below the picture") << "" << QPoint(100, 320) << Rgb(39, 96, 187);
    }
    void shouldPaintLayoutColours()
    {
        QFETCH(QString, component);
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        TForm1 &form = Shown();
        // The point lies on the component whose colour the row names; the
        // grid's title row and cells are parts of the grid.
        QWidget *const named = component.isEmpty() ? &form : form.findChild<QWidget *>(component);
        QVERIFY(named);
        // childAt() gives the innermost visible child, or null where the window lies bare. For the
        // grid that is one of its inner widgets, which is why an ancestor is accepted below.
        QWidget *const under = form.childAt(point) ? form.childAt(point) : &form;
        QVERIFY2(under == named || (named == form.DBGrid1 && named->isAncestorOf(under)),
                 qPrintable(under->metaObject()->className() + QStringLiteral(" ") + under->objectName()));
        // The match is exact, so the points must avoid text and smoothed edges.
        QCOMPARE(PixelAt(&form, point), colour);
    }

    void shouldDeclareFieldObjectsInStoredColumnOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("number");  // TAutoIncField, read-only; else TWideStringField
        QTest::addColumn<int>("size");
        // The rows follow the stored columns, which are not in the order of the grid: here
        // ДОЛЖНОСТЬ comes last, while the grid shows it second.
        QTest::newRow("ADOTable1DSDesigner") << 0 << "Код" << true << 0;
        QTest::newRow("ADOTable1DSDesigner2") << 1 << "ФАМИЛИЯ" << false << 50;
        QTest::newRow("ADOTable1DSDesigner3") << 2 << "УЛИЦА" << false << 50;
        QTest::newRow("ADOTable1DSDesigner4") << 3 << "ДОМ" << false << 5;
        QTest::newRow("ADOTable1DSDesigner5") << 4 << "КВАРТИРА" << false << 5;
        QTest::newRow("ADOTable1DSDesigner6") << 5 << "ТЕЛЕФОН" << false << 7;
        QTest::newRow("ADOTable1DSDesigner7") << 6 << "ПРИМЕЧАНИЕ" << false << 1;
        QTest::newRow("ADOTable1DSDesigner8") << 7 << "ДОЛЖНОСТЬ" << false << 70;
    }
    void shouldDeclareFieldObjectsInStoredColumnOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, column);
        QFETCH(bool, number);
        QFETCH(int, size);
        // The field objects exist as soon as the window is made, so it is not shown here.
        TForm1 &form = suite_.Laid();
        const TField *const members[] = {
            form.ADOTable1DSDesigner,  form.ADOTable1DSDesigner2, form.ADOTable1DSDesigner3, form.ADOTable1DSDesigner4,
            form.ADOTable1DSDesigner5, form.ADOTable1DSDesigner6, form.ADOTable1DSDesigner7, form.ADOTable1DSDesigner8};
        // They are the table's whole field list.
        QCOMPARE(form.ADOTable1->Fields().size(), std::size(members));
        const TField *field = form.ADOTable1->Fields()[size_t(index)].get();
        // Compares addresses: the member must be the very object in the table's list, not another
        // one with the same settings.
        QCOMPARE(field, members[index]);
        QCOMPARE(field->FieldName(), column);
        QCOMPARE(field->DataType(), number ? TFieldType::ftAutoInc : TFieldType::ftWideString);
        // DataType() is only what the field reports, while the cast looks at its real class. Both
        // must agree with the row.
        QCOMPARE(bool(dynamic_cast<const TAutoIncField *>(field)), number);
        QCOMPARE(field->ReadOnly(), number);
        QCOMPARE(field->Size(), size);
        QCOMPARE(field->Index(), index);
        QCOMPARE(field->DataSet(), form.ADOTable1);
    }

    void shouldShowOneEmptyRowWhileTableClosed()
    {
        TForm1 &form = Shown();
        // Checks the model's consistency now and again whenever it signals a change, and reports a
        // breach as a test failure. It has to live until the end so that it also sees the source
        // being disabled.
        QAbstractItemModelTester tester(form.DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The row is there without any record behind it, and its cell gives an invalid value
        // rather than an empty string.
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form.DBGrid1->model()->columnCount(), 6);
        QCOMPARE(form.DBGrid1->model()->data(form.DBGrid1->model()->index(0, 0)), QVariant());
        // Disabling the source must leave the placeholder row in place instead of emptying the
        // grid.
        form.DataSource1->SetEnabled(false);
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
        // With this on, Tab would step through the cells and never leave the grid for the boxes.
        QVERIFY(!form.DBGrid1->tabKeyNavigation());
        QVERIFY(form.DBGrid1->verticalHeader()->isHidden());
    }
};

// The main made here creates the application object before the window and its fonts are used.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"

// The window on a screen scaled by 2: its background picture and its icon are
// drawn from the artwork made at twice the size, not blown up from the artwork
// of the layout's size, so they are as sharp as on an unscaled screen.
#include "Unit1.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace {

// Qt gives an image whose name ends in "@2x" a ratio of 2. It is set back to 1 so that both sides
// of a comparison are counted in plain pixels. A file that cannot be read gives a null image,
// which callers must test for before comparing.
QImage Loaded(const QString &name)
{
    QImage image(QStringLiteral(ARTWORK_DIR "/") + name);
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Returns an empty string when the images agree. Sizes are compared first, so the loops below
// never read a pixel outside either image.
QString Differences(const QImage &shown, const QImage &expected)
{
    if (shown.size() != expected.size())
        return QStringLiteral("%1 x %2 pixels, expected %3 x %4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(expected.width())
            .arg(expected.height());
    int differing = 0;
    QPoint first;
    // The counter goes up only on a mismatch, and the point is kept only while it was still 0.
    // Mismatches at (3, 0) and (1, 2) give a count of 2 and the first at (3, 0).
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4, expected %5")
        .arg(differing)
        .arg(first.x())
        .arg(first.y())
        .arg(shown.pixelColor(first).name(QColor::HexArgb), expected.pixelColor(first).name(QColor::HexArgb));
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

private slots:
    // If the scale factor did not take effect, the run stops here instead of comparing against the
    // wrong artwork.
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldDrawBackgroundFromPictureOfTwiceTheSize()
    {
        TForm1 &form = suite_.Laid();
        WindowFixture::ShowExposed(form);
        QCOMPARE(form.Image1->devicePixelRatioF(), 2.0);
        QImage shown = form.Image1->grab().toImage();
        shown.setDevicePixelRatio(1);
        const QImage expected = Loaded(QStringLiteral("background@2x.png"));
        QVERIFY2(!expected.isNull(), "no background@2x.png");
        // The size of the grabbed image is in device pixels, that of the widget in layout units,
        // hence the factor 2.
        QCOMPARE(shown.size(), 2 * form.Image1->size());
        // Only the top left part covered by the artwork is compared, as the widget may be larger
        // than its picture.
        const QString fault = Differences(
            shown.copy(QRect(QPoint(0, 0), expected.size())).convertToFormat(QImage::Format_ARGB32), expected);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void shouldTakeIconOfTwiceTheSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16 x 16") << 16;
        QTest::newRow("32 x 32") << 32;
        QTest::newRow("48 x 48") << 48;
    }
    void shouldTakeIconOfTwiceTheSize()
    {
        QFETCH(int, size);
        TForm1 &form = suite_.Laid();
        // Size 16 at ratio 2 asks for 32 x 32 pixels. An icon lacking that size fails on the size
        // check in Differences.
        const QPixmap pixmap = form.windowIcon().pixmap(QSize(size, size), 2.0);
        const QImage expected = Loaded(QStringLiteral("icon%1@2x.png").arg(size));
        QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no icon%1@2x.png").arg(size)));
        QImage shown = pixmap.toImage();
        shown.setDevicePixelRatio(1);
        const QString fault = Differences(shown.convertToFormat(QImage::Format_ARGB32), expected);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

int main(int argc, char *argv[])
{
    // What a screen scaled by 2 gives the program, whatever the screen the test runs on.
    qputenv("QT_SCALE_FACTOR", "2");
    // QT_SCALE_FACTOR is read while the application is constructed, so it has to be set before
    // this line.
    QApplication application(argc, argv);
    ScalingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"

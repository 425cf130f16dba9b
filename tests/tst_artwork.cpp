// The drawn artwork as the window shows it: the background picture with the frames and
// captions of the search boxes, and the telephone icons.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>
#include <vector>

namespace {

// The two ends of the background's shading; blueShareOf measures every other colour between them.
const QColor white(252, 254, 252);
const QColor blue(40, 98, 188);
// In the layout's pixels, and outside the 300 x 300 picture, so only the upper left part of the
// disc is visible.
const QPointF discCentre(330, 332);
constexpr int glowFree = 13;  // pixels this far from every stroke show the plain background

const QStringList artworkFiles = {"background.png",    "icon16.png",    "icon32.png",    "icon48.png",
                                  "background@2x.png", "icon16@2x.png", "icon32@2x.png", "icon48@2x.png"};

// The mask drops the alpha byte, which is 0xFF in RGB32. Only exact black counts as a stroke, so a
// smoothed, nearly black edge pixel is not one.
bool isBlack(QRgb pixel) { return (pixel & 0xFFFFFF) == 0; }

// How far a colour lies on the way from the picture's white to its blue, by its red
// and green, the channels with the longest way.
double blueShareOf(QColor colour)
{
    // Red spans 212 steps and green 156. The colour (146, 176, 220) gives 106 / 212 and 78 / 156,
    // so a share of 0.5. Colours outside the two ends give a share below 0 or above 1.
    const double byRed = double(white.red() - colour.red()) / (white.red() - blue.red());
    const double byGreen = double(white.green() - colour.green()) / (white.green() - blue.green());
    return (byRed + byGreen) / 2;
}

// The name of a row of the picture at its own size, or of the same case at twice it.
QTestData &newScaledRow(const char *name, int scale)
{
    // For "Edit1" the rows are called "Edit1" and "Edit1 at 2x", which keeps the names of one
    // table distinct.
    return scale == 1 ? QTest::newRow(name) : QTest::addRow("%s at %dx", name, scale);
}

constexpr int scales[] = {1, 2};

// The default exit code of -1 stands for a run that did not end normally, so it can't be mistaken
// for success.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the drawing tool and waits up to two minutes for it. A tool that does not start, hangs or
// crashes gives the default Run: exit code -1 and no error text.
Run runTool(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DRAWARTWORK_PATH), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// A file that can't be opened reads as empty, so a caller comparing two files must first check
// that there are bytes, or two missing files would count as equal.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The background picture at one scale. Positions and distances given in the picture's
// own pixels (those of the layout) stand for squares of scale x scale of its pixels.
struct Picture {
    QImage image;
    int scale = 1;
    std::vector<double> nearestBlack;            // per pixel, in the layout's pixels, capped at glowFree
    std::map<int, QColor> plainByQuarterRadius;  // stroke-free colours by distance from the disc centre

    // Prepares everything the tests look up later: first the distance of each pixel to the nearest
    // stroke, then from that the colours of the plain background. Fails when the file can't be
    // read or holds no black pixel, since there would be no strokes to measure.
    bool load(const QString &name, int pictureScale)
    {
        scale = pictureScale;
        if (!image.load(QStringLiteral(ARTWORK_DIR "/") + name))
            return false;
        // One fixed format, so that pixel() and pixelColor() give plain opaque colours whatever
        // format the file is stored in.
        image = image.convertToFormat(QImage::Format_RGB32);

        std::vector<QPoint> blacks;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isBlack(image.pixel(x, y)))
                    blacks.emplace_back(x, y);
        // Distances beyond glowFree are of no interest, so each black pixel only updates the
        // square around it, 27 x 27 pixels at scale 1 and 53 x 53 at scale 2.
        const int reach = glowFree * scale;
        // Starts at the cap: a pixel that no stroke reaches keeps 13, and the corners of a square,
        // which are farther away than that, can't raise it.
        nearestBlack.assign(std::size_t(image.width()) * image.height(), glowFree);
        for (const QPoint black : blacks)
            for (int y = std::max(0, black.y() - reach); y <= std::min(image.height() - 1, black.y() + reach); ++y)
                for (int x = std::max(0, black.x() - reach); x <= std::min(image.width() - 1, black.x() + reach); ++x) {
                    double &nearest = nearestBlack[std::size_t(y) * image.width() + x];
                    // Dividing by the scale gives the layout's pixels: a stroke 4 pixels away at
                    // scale 2 is at distance 2.0, as one 2 pixels away is at scale 1.
                    nearest = std::min(nearest, std::hypot(double(x - black.x()), double(y - black.y())) / scale);
                }

        // Has to follow the loop above, as it needs the finished distances. try_emplace keeps the
        // first pixel found for a radius. Pixel (0, 0) at scale 1 lies 468.1 from the disc centre
        // and gets the key 1872, four times that, rounded.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (nearestBlackAt({x, y}) >= glowFree)
                    plainByQuarterRadius.try_emplace(int(std::lround(radiusOf({x, y}) * 4)), image.pixelColor(x, y));
        return !blacks.empty();
    }

    // The first pixel of the square that stands for a pixel of the layout.
    QPoint at(QPoint layoutPoint) const { return layoutPoint * scale; }
    // All pixels that stand for a rectangle of the layout's pixels.
    QRect at(QRect layoutRect) const { return QRect(layoutRect.topLeft() * scale, layoutRect.size() * scale); }

    // Takes a pixel of the picture and gives its distance from the disc centre in the layout's
    // pixels.
    double radiusOf(QPoint point) const
    {
        // Converts by pixel centres. At scale 2 the pixels 0 and 1 become -0.25 and 0.25, evenly
        // around the layout's pixel 0; a plain division would shift the whole picture by a quarter
        // pixel. At scale 1 nothing changes.
        const double x = (point.x() + 0.5) / scale - 0.5;
        const double y = (point.y() + 0.5) / scale - 0.5;
        return std::hypot(x - discCentre.x(), y - discCentre.y());
    }

    // Takes a pixel of the picture, not of the layout. The distances are stored row by row, and
    // the point must lie inside the image.
    double nearestBlackAt(QPoint point) const
    {
        return nearestBlack[std::size_t(point.y()) * image.width() + point.x()];
    }

    // The plain background is the same all around the disc centre, so a stroke-free
    // pixel at the same distance shows what the glow lies over.
    QColor plainBackgroundAt(QPoint point) const
    {
        // The same quarter-pixel key as in load, or the lookup would miss. The map must hold at
        // least one colour, because the search below steps back from its end.
        const int key = int(std::lround(radiusOf(point) * 4));
        auto above = plainByQuarterRadius.lower_bound(key);
        // The point is farther out than every known radius, so the outermost one stands in.
        if (above == plainByQuarterRadius.end())
            return std::prev(above)->second;
        if (above == plainByQuarterRadius.begin() || above->first == key)
            return above->second;
        const auto below = std::prev(above);
        // Takes the nearer of the two neighbours, the smaller radius on a tie. Between keys 100
        // and 104, the key 102 takes 100 and the key 103 takes 104.
        return key - below->first <= above->first - key ? below->second : above->second;
    }

    // The smallest rectangle around the black pixels of a region, in the picture's pixels. Without
    // any it stays a null rectangle, whose edges mean nothing, so callers check isEmpty first.
    QRect blackBounds(QRect region) const
    {
        QRect bounds;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (isBlack(image.pixel(x, y)))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    // Counts the picture's own pixels, so the same stroke counts about twice as many at scale 2;
    // limits compared with the result are scaled to match.
    int blackInRow(QRect region, int y) const
    {
        int count = 0;
        for (int x = region.left(); x <= region.right(); ++x)
            count += isBlack(image.pixel(x, y));
        return count;
    }

    // Where a caption's pixels may lie: above its box, clear of the frame above and of
    // the neighbouring captions.
    QRect captionRegion(int inkLeft, int inkRight, int capTop, QRect box) const
    {
        // The margin of 8 columns and 6 rows lets a misplaced caption still be found and measured.
        // For "Дом" the region runs from (2, 132) to (42, 150): "Квартира" starts its own at
        // column 45, and the box begins at row 152.
        return at(QRect(QPoint(std::max(0, inkLeft - 8), capTop - 6), QPoint(inkRight + 8, box.top() - 2)));
    }
};

}  // namespace

// Measures the finished picture files against the numbers of the layout. The pictures are loaded
// once and only read afterwards; most tables repeat each case at both scales, with positions in
// the layout's pixels that Picture::at converts.
class tst_artwork : public QObject {
    Q_OBJECT

    std::map<int, Picture> pictures;  // by scale

    // One table for all caption tests; each fetches just the columns it needs. inkLeft and
    // inkRight are the outermost columns of the lettering, capTop and baseline the first and last
    // row of its capitals, nine rows in each caption. All are inclusive and in the layout's
    // pixels.
    static void addCaptionRows(bool includeCaptionOnWhite = true, std::initializer_list<int> rowScales = {1, 2})
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<int>("inkLeft");
        QTest::addColumn<int>("inkRight");
        QTest::addColumn<int>("capTop");
        QTest::addColumn<int>("baseline");
        for (const int scale : rowScales) {
            if (includeCaptionOnWhite)
                newScaledRow("Фамилия / Предприятие", scale)
                    << scale << QRect(QPoint(8, 24), QPoint(176, 42)) << 20 << 166 << 10 << 18;
            newScaledRow("Должность", scale) << scale << QRect(QPoint(8, 64), QPoint(176, 82)) << 61 << 126 << 50 << 58;
            newScaledRow("Улица", scale) << scale << QRect(QPoint(8, 104), QPoint(176, 122)) << 77 << 112 << 90 << 98;
            newScaledRow("Дом", scale) << scale << QRect(QPoint(8, 152), QPoint(40, 170)) << 10 << 34 << 138 << 146;
            newScaledRow("Квартира", scale)
                << scale << QRect(QPoint(56, 152), QPoint(104, 170)) << 53 << 107 << 138 << 146;
            newScaledRow("Телефон", scale)
                << scale << QRect(QPoint(120, 152), QPoint(176, 170)) << 125 << 175 << 138 << 146;
        }
    }

    static void addScaleRows()
    {
        QTest::addColumn<int>("scale");
        for (const int scale : scales)
            newScaledRow("picture", scale) << scale;
    }

private slots:
    // When a check here fails, Qt Test runs none of the test functions, so they can index pictures
    // by 1 and 2 without checking that the entry was loaded.
    void initTestCase()
    {
        QVERIFY(pictures[1].load(QStringLiteral("background.png"), 1));
        QCOMPARE(pictures[1].image.size(), QSize(300, 300));
        QVERIFY(pictures[2].load(QStringLiteral("background@2x.png"), 2));
        QCOMPARE(pictures[2].image.size(), QSize(600, 600));
    }

    void shouldShowWhiteInTopLeftCorner_data() { addScaleRows(); }

    void shouldShowWhiteInTopLeftCorner()
    {
        QFETCH(int, scale);
        QCOMPARE(pictures[scale].image.pixelColor(0, 0), white);
    }

    void shouldShowBlueNearBottomRightCorner_data() { addScaleRows(); }

    void shouldShowBlueNearBottomRightCorner()
    {
        QFETCH(int, scale);
        const Picture &picture = pictures[scale];
        // Layout pixel (295, 295) lies 51 from the disc centre, deep inside the disc, and is clear
        // of the frames and captions.
        const QColor corner = picture.image.pixelColor(picture.at(QPoint(295, 295)));
        QVERIFY2(std::abs(corner.red() - blue.red()) <= 4 && std::abs(corner.green() - blue.green()) <= 4
                     && std::abs(corner.blue() - blue.blue()) <= 4,
                 qPrintable(corner.name()));
    }

    // The points are chosen by their distance from the disc centre: about 365 is still white,
    // about 338 is half way and 272 is fully blue. The top edge, the left edge and the lower left
    // point at 338 together show that the edge is round and not just a slope along one axis.
    void shouldShadeSoftEdgeOfDisc_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<double>("expectedShare");
        QTest::addColumn<double>("tolerance");
        for (const int scale : scales) {
            newScaledRow("top edge white up to x 178", scale) << scale << QPoint(178, 0) << 0.0 << 0.03;
            newScaledRow("top edge half blue at x 267", scale) << scale << QPoint(267, 0) << 0.5 << 0.08;
            newScaledRow("left edge white down to y 176", scale) << scale << QPoint(0, 176) << 0.0 << 0.03;
            newScaledRow("left edge half blue at y 259", scale) << scale << QPoint(0, 259) << 0.5 << 0.08;
            // The diagonal's half-way point (92, 92) lies in the caption "Улица"; this point
            // lies at the same distance from the disc centre, clear of every stroke.
            newScaledRow("half blue at the diagonal's distance, below the boxes", scale)
                << scale << QPoint(23, 190) << 0.5 << 0.08;
            newScaledRow("blue inside the edge", scale) << scale << QPoint(60, 299) << 1.0 << 0.03;
        }
    }

    void shouldShadeSoftEdgeOfDisc()
    {
        QFETCH(int, scale);
        QFETCH(QPoint, point);
        QFETCH(double, expectedShare);
        QFETCH(double, tolerance);
        const Picture &picture = pictures[scale];
        const QColor colour = picture.image.pixelColor(picture.at(point));
        const double share = blueShareOf(colour);
        // The middle of the edge gets a wider tolerance than its ends, because there the colour
        // changes fastest from one pixel to the next.
        QVERIFY2(std::abs(share - expectedShare) <= tolerance,
                 qPrintable(QStringLiteral("%1 is %2 of the way to blue").arg(colour.name()).arg(share)));
        // On the line between the two colours, not some third colour.
        const double byBlue = double(white.blue() - colour.blue()) / (white.blue() - blue.blue());
        // Blue spans only 64 steps, too few for a precise share, so it is left out of blueShareOf
        // and merely has to agree within 0.1, about 6 steps.
        QVERIFY2(std::abs(byBlue - share) <= 0.1, qPrintable(colour.name()));
    }

    void shouldFrameBox_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QRect>("frame");
        for (const int scale : scales) {
            newScaledRow("Edit1", scale) << scale << QRect(QPoint(8, 24), QPoint(176, 42));
            newScaledRow("Edit2", scale) << scale << QRect(QPoint(8, 64), QPoint(176, 82));
            newScaledRow("Edit3", scale) << scale << QRect(QPoint(8, 104), QPoint(176, 122));
            newScaledRow("Edit4", scale) << scale << QRect(QPoint(8, 152), QPoint(40, 170));
            newScaledRow("Edit5", scale) << scale << QRect(QPoint(56, 152), QPoint(104, 170));
            newScaledRow("Edit6", scale) << scale << QRect(QPoint(120, 152), QPoint(176, 170));
        }
    }

    // Checks the frame as nested one-pixel outlines: those of the line must be black all the way
    // round, the ones directly inside and outside must have no black at all. Together they fix the
    // line's position and its width.
    void shouldFrameBox()
    {
        QFETCH(int, scale);
        QFETCH(QRect, frame);
        const Picture &picture = pictures[scale];
        const auto outline = [](QRect rectangle) {
            std::vector<QPoint> points;
            // Both ends are included, as QRect's right and bottom are its last pixels. The corners
            // are listed twice, which only checks them twice.
            for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                points.insert(points.end(), {QPoint(x, rectangle.top()), QPoint(x, rectangle.bottom())});
            for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
                points.insert(points.end(), {QPoint(rectangle.left(), y), QPoint(rectangle.right(), y)});
            return points;
        };
        // One of the layout's pixels wide: scale pixels of this picture.
        const QRect outer = picture.at(frame);
        // At scale 2, Edit1's frame covers (16, 48) to (353, 85), and the insets 0 and 1 are its
        // two black outlines.
        for (int inset = 0; inset < scale; ++inset)
            for (const QPoint point : outline(outer.adjusted(inset, inset, -inset, -inset)))
                QVERIFY2(isBlack(picture.image.pixel(point)),
                         qPrintable(QStringLiteral("(%1, %2) not black").arg(point.x()).arg(point.y())));
        // In the same example the inner ring starts at (18, 50) and the outer one at (15, 47). No
        // frame touches the picture's edge, so the outer ring stays inside the image.
        for (const QRect ring : {outer.adjusted(scale, scale, -scale, -scale), outer.adjusted(-1, -1, 1, 1)})
            for (const QPoint point : outline(ring))
                QVERIFY2(!isBlack(picture.image.pixel(point)),
                         qPrintable(QStringLiteral("(%1, %2) black").arg(point.x()).arg(point.y())));
    }

    void shouldPlaceCaptionWithinItsExtent_data() { addCaptionRows(); }

    // Finds the real extent of the lettering in a region wider than expected and compares only its
    // left and right ends; the rows are left to the baseline and cap top tests.
    void shouldPlaceCaptionWithinItsExtent()
    {
        QFETCH(int, scale);
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const Picture &picture = pictures[scale];
        const QRect ink = picture.blackBounds(picture.captionRegion(inkLeft, inkRight, capTop, box));
        // One row high, as only its columns are used. Scaling a rectangle instead of two points
        // keeps the last pixel: columns 20 to 166 become 40 to 333 at scale 2, where 166 * 2 would
        // give 332.
        const QRect extent = picture.at(QRect(QPoint(inkLeft, capTop), QPoint(inkRight, capTop)));
        QVERIFY(!ink.isEmpty());
        // Two of the layout's pixels either way, so 4 of the picture's at scale 2.
        QVERIFY2(std::abs(ink.left() - extent.left()) <= 2 * scale, qPrintable(QString::number(ink.left())));
        QVERIFY2(std::abs(ink.right() - extent.right()) <= 2 * scale, qPrintable(QString::number(ink.right())));
    }

    void shouldStandCaptionOnItsBaseline_data() { addCaptionRows(); }

    void shouldStandCaptionOnItsBaseline()
    {
        QFETCH(int, scale);
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        QFETCH(int, baseline);
        const Picture &picture = pictures[scale];
        const QRect region = picture.captionRegion(inkLeft, inkRight, capTop, box);
        // The lowest pixel row of the baseline's row.
        const int lowest = picture.at(QPoint(0, baseline)).y() + scale - 1;
        // For a baseline of 18, this row is 18 at scale 1 and 37 at scale 2. The first caption is
        // 146 columns from end to end and needs 36 black pixels here, or 73 at scale 2.
        const int onBaseline = picture.blackInRow(region, lowest);
        // Every letter ends on the baseline; below it only descenders (the feet of Д,
        // the tails of р, у, ц, ф).
        QVERIFY2(onBaseline >= (inkRight - inkLeft) * scale / 4, qPrintable(QString::number(onBaseline)));
        // One row of the picture below, not one of the layout. A caption standing too low would
        // have its full letters here and as much black as in the row above.
        const int belowBaseline = picture.blackInRow(region, lowest + 1);
        QVERIFY2(belowBaseline * 2 < onBaseline,
                 qPrintable(QStringLiteral("%1 below, %2 on").arg(belowBaseline).arg(onBaseline)));
        // Descenders get the three rows after the baseline. With a baseline of 18, row 22 must be
        // empty, which is also the last row of the region above the box at row 24.
        for (int y = picture.at(QPoint(0, baseline + 4)).y(); y <= region.bottom(); ++y)
            QCOMPARE(picture.blackInRow(region, y), 0);
    }

    void shouldRaiseCapitalsToCapTop_data() { addCaptionRows(); }

    void shouldRaiseCapitalsToCapTop()
    {
        QFETCH(int, scale);
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const Picture &picture = pictures[scale];
        const QRect region = picture.captionRegion(inkLeft, inkRight, capTop, box);
        // The first picture row of capTop, so at scale 2 a capTop of 10 gives row 20.
        const int top = picture.at(QPoint(0, capTop)).y();
        // Two pixels are enough to show that some letter reaches this row; a caption placed too
        // low leaves it empty.
        QVERIFY(picture.blackInRow(region, top) >= 2);
        // Only an ascender (the stem of ф) may stand above the capitals, by one row.
        for (int y = top - scale; y < top; ++y)
            QVERIFY(picture.blackInRow(region, y) <= 3 * scale);
        // The rows above the ascender's must be empty. With a capTop of 10 these are rows 4 to 8,
        // while row 9 may hold up to 3 black pixels; at scale 2 they are rows 8 to 17, and rows 18
        // and 19 may hold 6 each.
        for (int y = region.top(); y < top - scale; ++y)
            QCOMPARE(picture.blackInRow(region, y), 0);
    }

    void shouldDrawCaptionWithoutSmoothing_data() { addCaptionRows(); }

    // Smoothing blends black into the background and so darkens the pixels at a letter's edge. The
    // test looks at each pixel among the letters that is not black and requires that it is no
    // darker than the plain background would be there.
    void shouldDrawCaptionWithoutSmoothing()
    {
        QFETCH(int, scale);
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const Picture &picture = pictures[scale];
        // Only the rectangle of the lettering is searched, where the edges of the strokes are.
        const QRect ink = picture.blackBounds(picture.captionRegion(inkLeft, inkRight, capTop, box));
        QVERIFY(!ink.isEmpty());
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                // Black pixels are the strokes themselves and are darker than the background by
                // design.
                if (isBlack(picture.image.pixel(x, y)))
                    continue;
                // Glow only lightens, so a darker pixel is a smoothed edge.
                const QColor colour = picture.image.pixelColor(x, y);
                // The plain colour comes from another pixel at nearly the same radius, so the
                // comparison allows 4 steps per channel. A pixel half covered with black over the
                // full blue would be near (20, 49, 94), far below the limit of (36, 94, 184).
                const QColor plain = picture.plainBackgroundAt({x, y});
                QVERIFY2(colour.red() >= plain.red() - 4 && colour.green() >= plain.green() - 4
                             && colour.blue() >= plain.blue() - 4,
                         qPrintable(
                             QStringLiteral("(%1, %2) is %3 over %4").arg(x).arg(y).arg(colour.name(), plain.name())));
            }
    }

    // Drawn anew at twice the size, a caption has strokes finer than the layout's
    // pixels: a picture blown up from the smaller one has none.
    void shouldDrawCaptionFinerAtTwiceTheSize_data() { addCaptionRows(true, {2}); }

    // Looks at the picture in squares of 2 x 2 pixels, each of which stands for one pixel of the
    // layout. In an enlarged picture such a square is all black or has no black; only finer
    // strokes can fill it partly.
    void shouldDrawCaptionFinerAtTwiceTheSize()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const Picture &picture = pictures[2];
        const QRect region = picture.captionRegion(inkLeft, inkRight, capTop, box);
        int inked = 0;
        int mixed = 0;
        // The region comes from Picture::at, so it starts on even coordinates and each step of two
        // lands exactly on a square. Starting one pixel off would make even an enlarged picture
        // look finely drawn.
        for (int y = region.top(); y + 1 <= region.bottom(); y += 2)
            for (int x = region.left(); x + 1 <= region.right(); x += 2) {
                // Each comparison adds 0 or 1, so the sum is the number of black pixels in the
                // square, 0 to 4.
                const int black = isBlack(picture.image.pixel(x, y)) + isBlack(picture.image.pixel(x + 1, y))
                                  + isBlack(picture.image.pixel(x, y + 1)) + isBlack(picture.image.pixel(x + 1, y + 1));
                inked += black > 0;
                // One to three black pixels make a square mixed.
                mixed += black > 0 && black < 4;
            }
        QVERIFY(inked > 0);
        // At least a fifth of the inked squares: of 100, 20 have to be mixed. The check before
        // this one matters, because with no ink at all 0 >= 0 would pass.
        QVERIFY2(mixed * 5 >= inked, qPrintable(QStringLiteral("%1 of %2 inked squares mixed").arg(mixed).arg(inked)));
    }

    // The first caption stands on white, where a white glow cannot show.
    void shouldGlowBesideCaption_data() { addCaptionRows(false); }

    // Picks a pixel just right of the last letter and compares it with the plain background at the
    // same distance from the disc centre; the difference is the glow.
    void shouldGlowBesideCaption()
    {
        QFETCH(int, scale);
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const Picture &picture = pictures[scale];
        const QRect ink = picture.blackBounds(picture.captionRegion(inkLeft, inkRight, capTop, box));
        QVERIFY(!ink.isEmpty());
        // The highest black pixel in the rightmost column of the lettering. The loop ends inside
        // the rectangle, because blackBounds only reaches as far as a column with black in it.
        int row = ink.top();
        while (!isBlack(picture.image.pixel(ink.right(), row)))
            ++row;
        const QPoint beside(ink.right() + 2 * scale, row);
        // Makes sure that no other stroke is nearer, which would brighten the pixel more. At scale
        // 2 the point is 4 picture pixels away, again 2.0.
        QCOMPARE(picture.nearestBlackAt(beside), 2.0);
        const QColor colour = picture.image.pixelColor(beside);
        const QColor plain = picture.plainBackgroundAt(beside);
        // Where the background is almost white, a white glow would hardly change it and the next
        // check would prove nothing. Over a plain red of 100, that check asks for a rise of (252 -
        // 100) / 4 = 38.
        QVERIFY2(plain.red() < white.red() - 10, qPrintable(plain.name()));
        // About half way to white next to a stroke; a quarter at two pixels is plenty.
        QVERIFY2(colour.red() - plain.red() >= (white.red() - plain.red()) / 4,
                 qPrintable(QStringLiteral("%1 over %2").arg(colour.name(), plain.name())));
    }

    // Follows the glow outwards from the frames: about half way to white beside the line, weaker
    // at six pixels, gone at eleven. Edit5 and Edit6 end at row 170 and Edit6 at column 176, which
    // gives the points; (148, 181) is 11 rows below.
    void shouldGlowAroundFrames_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<double>("minimumLightening");  // share of the way to white
        QTest::addColumn<double>("maximumLightening");
        // At scale 2 a point stands for the first pixel of its square. Column 178 becomes 356,
        // three pixels from the frame's last column 353, so 1.5 of the layout's pixels instead of
        // 2; one range has to cover both.
        for (const int scale : scales) {
            newScaledRow("next to Edit6's right side", scale) << scale << QPoint(177, 161) << 0.35 << 0.65;
            newScaledRow("next to Edit5's bottom", scale) << scale << QPoint(80, 171) << 0.35 << 0.65;
            newScaledRow("two pixels right of Edit6", scale) << scale << QPoint(178, 161) << 0.25 << 0.6;
            newScaledRow("six pixels below Edit6", scale) << scale << QPoint(148, 176) << 0.05 << 0.4;
            newScaledRow("faded out 11 pixels below Edit6", scale) << scale << QPoint(148, 181) << 0.0 << 0.03;
            newScaledRow("faded out 20 pixels right of Edit3", scale) << scale << QPoint(196, 113) << 0.0 << 0.03;
        }
    }

    void shouldGlowAroundFrames()
    {
        QFETCH(int, scale);
        QFETCH(QPoint, point);
        QFETCH(double, minimumLightening);
        QFETCH(double, maximumLightening);
        const Picture &picture = pictures[scale];
        const QColor colour = picture.image.pixelColor(picture.at(point));
        const QColor plain = picture.plainBackgroundAt(picture.at(point));
        // The background must be at least 101 steps below white, so the division that follows has
        // a large divisor and one step of colour changes the share by less than 0.01.
        QVERIFY2(plain.red() < white.red() - 100, qPrintable(plain.name()));
        // Red alone is enough, as it has the longest way to white. A plain red of 52 raised to 152
        // is 100 / 200, a lightening of 0.5.
        const double lightening = double(colour.red() - plain.red()) / (white.red() - plain.red());
        QVERIFY2(lightening >= minimumLightening && lightening <= maximumLightening,
                 qPrintable(QStringLiteral("%1 over %2: %3").arg(colour.name(), plain.name()).arg(lightening)));
    }

    // The sizes are those at scale 1, as in the file names. Only the smallest picture, 16 pixels
    // wide, is not checked for the yellow ring; the same icon at 2x is.
    void shouldDrawTelephoneIcon_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("showsRing");
        QTest::newRow("16 x 16") << 16 << 1 << false;
        QTest::newRow("32 x 32") << 32 << 1 << true;
        QTest::newRow("48 x 48") << 48 << 1 << true;
        QTest::newRow("16 x 16 at 2x") << 16 << 2 << true;
        QTest::newRow("32 x 32 at 2x") << 32 << 2 << true;
        QTest::newRow("48 x 48 at 2x") << 48 << 2 << true;
    }

    // Checks the telephone's shape by a few samples at fractions of its size, so the same checks
    // fit every icon from 16 to 96 pixels.
    void shouldDrawTelephoneIcon()
    {
        QFETCH(int, size);
        QFETCH(int, scale);
        QFETCH(bool, showsRing);
        QImage icon;
        QVERIFY(icon.load(QStringLiteral(ARTWORK_DIR "/icon%1%2.png")
                              .arg(size)
                              .arg(scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale))));
        // From here on size is in the picture's own pixels. It must not change earlier, since the
        // file name uses the size at scale 1.
        size *= scale;
        QCOMPARE(icon.size(), QSize(size, size));
        // Must be asked before the conversion below, which gives every image an alpha channel.
        QVERIFY(icon.hasAlphaChannel());
        icon = icon.convertToFormat(QImage::Format_ARGB32);

        // The upper corners must be fully transparent, so the icon has no background of its own.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(size - 1, 0)), 0);
        // The body is narrower than the handset and the base.
        QVERIFY(qAlpha(icon.pixel(0, size * 6 / 10)) < 64);
        // Row 19 of 32. An alpha below 64 still allows a faint smoothed edge at the border.
        QVERIFY(qAlpha(icon.pixel(size - 1, size * 6 / 10)) < 64);

        // The middle of the telephone is opaque and clearly red; limits instead of one exact
        // colour leave room for shading.
        const QColor centre = icon.pixelColor(size / 2, size / 2);
        QCOMPARE(centre.alpha(), 255);
        QVERIFY2(centre.red() > 150 && centre.green() < 80 && centre.blue() < 80, qPrintable(centre.name()));

        int handsetWidth = 0;
        // Counts the more than half opaque pixels in one row through the handset: row 3 of 16, 6
        // of 32, 18 of 96.
        for (int x = 0; x < size; ++x)
            handsetWidth += qAlpha(icon.pixel(x, size * 3 / 16)) > 128;
        // Four fifths of the width, rounded down: 12 of 16 pixels, 25 of 32.
        QVERIFY2(handsetWidth >= size * 8 / 10, qPrintable(QString::number(handsetWidth)));

        if (showsRing) {
            int yellow = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    // Only fully opaque pixels count, so smoothed edges are left out.
                    yellow += pixel.alpha() == 255 && pixel.red() > 200 && pixel.green() > 160 && pixel.blue() < 100;
                }
            // A sixteenth of the area: 64 pixels of a 32 x 32 icon, 576 at 96 x 96.
            QVERIFY2(yellow >= size * size / 16, qPrintable(QString::number(yellow)));
        }
    }

    // Draws everything twice into separate directories and compares the files byte for byte, with
    // each other and with the artwork the other tests measure. The last comparison ties those
    // tests to what the tool draws now.
    void shouldDrawSameBytesEachRun()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        QCOMPARE(runTool({"--out", first.path()}).exitCode, 0);
        QCOMPARE(runTool({"--out", second.path()}).exitCode, 0);
        for (const QString &name : artworkFiles) {
            const QByteArray bytes = readAll(first.filePath(name));
            // readAll gives no bytes for a missing file, so without this check files that were
            // never drawn would compare equal.
            QVERIFY2(!bytes.isEmpty(), qPrintable(name));
            QVERIFY2(bytes == readAll(second.filePath(name)), qPrintable(name));
            QVERIFY2(bytes == readAll(QStringLiteral(ARTWORK_DIR "/") + name), qPrintable(name));
        }
    }

    // Each row lists the only fonts the tool will find and the message it must then give. The last
    // row has the right family without its bold face, which calls for a different complaint than a
    // missing family.
    void shouldRefuseToDrawWithoutDejaVuSansBold_data()
    {
        QTest::addColumn<QStringList>("fontFiles");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("no fonts at all") << QStringList() << QStringLiteral("\"DejaVu Sans\" is not installed");
        QTest::newRow("another family only")
            << QStringList{"DejaVuSerif-Bold.ttf"} << QStringLiteral("\"DejaVu Sans\" is not installed");
        QTest::newRow("no bold face") << QStringList{"DejaVuSans.ttf"} << QStringLiteral("no style \"Bold\"");
    }

    // Runs the tool with a font configuration of its own that knows just the copied files, so the
    // result does not depend on the fonts of the machine.
    void shouldRefuseToDrawWithoutDejaVuSansBold()
    {
        QFETCH(QStringList, fontFiles);
        QFETCH(QString, complaint);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        // Made even when no font is copied, so the configuration names a directory that exists and
        // is empty.
        QVERIFY(QDir(directory.path()).mkdir("fonts"));
        for (const QString &file : fontFiles) {
            const QString installed = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + file;
            // Without the system's copy the case can't be set up, so it is skipped instead of
            // failed. Only this row is skipped; the others still run.
            if (!QFile::exists(installed))
                QSKIP(qPrintable(installed + QStringLiteral(" is not installed")));
            QVERIFY(QFile::copy(installed, directory.filePath("fonts/" + file)));
        }
        QFile config(directory.filePath("fonts.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        const QByteArray text =
            QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                .arg(directory.filePath("fonts"), directory.filePath("cache"))
                .toUtf8();
        // write returns the number of bytes taken or -1, so a partly written configuration fails
        // here and not later as a puzzling font error.
        QCOMPARE(config.write(text), text.size());
        // Closing flushes the text to the disk before the tool, a separate process, reads the
        // file.
        config.close();

        // A copy with one entry changed: the tool still gets the rest of the environment, and this
        // process keeps its own fonts configuration.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FONTCONFIG_FILE", config.fileName());
        const QString out = directory.filePath("out");
        const Run run = runTool({"--out", out}, environment);
        // A crash or a timeout also passes this check, with exit code -1. Its error text is empty,
        // though, so the next check fails and tells it from a proper refusal.
        QVERIFY2(run.exitCode != 0, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(complaint), qPrintable(run.errors));
        // The refusal must come before anything is drawn, so that no background in a wrong font is
        // left behind.
        QVERIFY(!QFile::exists(out + "/background.png"));
    }
};

// No GUI application is needed: the tests only read images, which QImage does without one, and the
// text is drawn by the tool in its own process.
QTEST_GUILESS_MAIN(tst_artwork)
#include "tst_artwork.moc"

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

const QColor white(252, 254, 252);
const QColor blue(40, 98, 188);
const QPointF discCentre(330, 332);
constexpr int glowFree = 13;  // pixels this far from every stroke show the plain background

const QStringList artworkFiles = {"background.png", "icon16.png", "icon32.png", "icon48.png"};

bool isBlack(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == 0;
}

// How far a colour lies on the way from the picture's white to its blue, by its red
// and green, the channels with the longest way.
double blueShareOf(QColor colour)
{
    const double byRed = double(white.red() - colour.red()) / (white.red() - blue.red());
    const double byGreen = double(white.green() - colour.green()) / (white.green() - blue.green());
    return (byRed + byGreen) / 2;
}

double radiusOf(QPoint point)
{
    return std::hypot(point.x() - discCentre.x(), point.y() - discCentre.y());
}

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runTool(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DRAWARTWORK_PATH), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class tst_artwork : public QObject {
    Q_OBJECT

    QImage picture;
    std::vector<double> nearestBlack;            // per pixel, capped at glowFree
    std::map<int, QColor> plainByQuarterRadius;  // stroke-free colours by distance from the disc centre

    double nearestBlackAt(QPoint point) const { return nearestBlack[std::size_t(point.y()) * picture.width() + point.x()]; }

    // The plain background is the same all around the disc centre, so a stroke-free
    // pixel at the same distance shows what the glow lies over.
    QColor plainBackgroundAt(QPoint point) const
    {
        const int key = int(std::lround(radiusOf(point) * 4));
        auto above = plainByQuarterRadius.lower_bound(key);
        if (above == plainByQuarterRadius.end())
            return std::prev(above)->second;
        if (above == plainByQuarterRadius.begin() || above->first == key)
            return above->second;
        const auto below = std::prev(above);
        return key - below->first <= above->first - key ? below->second : above->second;
    }

    QRect blackBounds(QRect region) const
    {
        QRect bounds;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (isBlack(picture.pixel(x, y)))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    int blackInRow(QRect region, int y) const
    {
        int count = 0;
        for (int x = region.left(); x <= region.right(); ++x)
            count += isBlack(picture.pixel(x, y));
        return count;
    }

    static void addCaptionRows(bool includeCaptionOnWhite = true)
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<int>("inkLeft");
        QTest::addColumn<int>("inkRight");
        QTest::addColumn<int>("capTop");
        QTest::addColumn<int>("baseline");
        if (includeCaptionOnWhite)
            QTest::newRow("Фамилия / Предприятие") << QRect(QPoint(8, 24), QPoint(176, 42)) << 20 << 166 << 10 << 18;
        QTest::newRow("Должность") << QRect(QPoint(8, 64), QPoint(176, 82)) << 61 << 126 << 50 << 58;
        QTest::newRow("Улица") << QRect(QPoint(8, 104), QPoint(176, 122)) << 77 << 112 << 90 << 98;
        QTest::newRow("Дом") << QRect(QPoint(8, 152), QPoint(40, 170)) << 10 << 34 << 138 << 146;
        QTest::newRow("Квартира") << QRect(QPoint(56, 152), QPoint(104, 170)) << 53 << 107 << 138 << 146;
        QTest::newRow("Телефон") << QRect(QPoint(120, 152), QPoint(176, 170)) << 125 << 175 << 138 << 146;
    }

    // Where a caption's pixels may lie: above its box, clear of the frame above and of
    // the neighbouring captions.
    static QRect captionRegion(int inkLeft, int inkRight, int capTop, QRect box)
    {
        return QRect(QPoint(std::max(0, inkLeft - 8), capTop - 6), QPoint(inkRight + 8, box.top() - 2));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(picture.load(QStringLiteral(ARTWORK_DIR "/background.png")));
        picture = picture.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(300, 300));

        std::vector<QPoint> blacks;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (isBlack(picture.pixel(x, y)))
                    blacks.emplace_back(x, y);
        QVERIFY(!blacks.empty());
        nearestBlack.assign(std::size_t(picture.width()) * picture.height(), glowFree);
        for (const QPoint black : blacks)
            for (int y = std::max(0, black.y() - glowFree); y <= std::min(picture.height() - 1, black.y() + glowFree); ++y)
                for (int x = std::max(0, black.x() - glowFree); x <= std::min(picture.width() - 1, black.x() + glowFree); ++x) {
                    double &nearest = nearestBlack[std::size_t(y) * picture.width() + x];
                    nearest = std::min(nearest, std::hypot(double(x - black.x()), double(y - black.y())));
                }

        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (nearestBlackAt({x, y}) >= glowFree)
                    plainByQuarterRadius.try_emplace(int(std::lround(radiusOf({x, y}) * 4)), picture.pixelColor(x, y));
    }

    void shouldShowWhiteInTopLeftCorner()
    {
        QCOMPARE(picture.pixelColor(0, 0), white);
    }

    void shouldShowBlueNearBottomRightCorner()
    {
        const QColor corner = picture.pixelColor(295, 295);
        QVERIFY2(std::abs(corner.red() - blue.red()) <= 4 && std::abs(corner.green() - blue.green()) <= 4
                     && std::abs(corner.blue() - blue.blue()) <= 4,
                 qPrintable(corner.name()));
    }

    void shouldShadeSoftEdgeOfDisc_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<double>("expectedShare");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("top edge white up to x 178") << QPoint(178, 0) << 0.0 << 0.03;
        QTest::newRow("top edge half blue at x 267") << QPoint(267, 0) << 0.5 << 0.08;
        QTest::newRow("left edge white down to y 176") << QPoint(0, 176) << 0.0 << 0.03;
        QTest::newRow("left edge half blue at y 259") << QPoint(0, 259) << 0.5 << 0.08;
        // The diagonal's half-way point (92, 92) lies in the caption "Улица"; this point
        // lies at the same distance from the disc centre, clear of every stroke.
        QTest::newRow("half blue at the diagonal's distance, below the boxes") << QPoint(23, 190) << 0.5 << 0.08;
        QTest::newRow("blue inside the edge") << QPoint(60, 299) << 1.0 << 0.03;
    }

    void shouldShadeSoftEdgeOfDisc()
    {
        QFETCH(QPoint, point);
        QFETCH(double, expectedShare);
        QFETCH(double, tolerance);
        const QColor colour = picture.pixelColor(point);
        const double share = blueShareOf(colour);
        QVERIFY2(std::abs(share - expectedShare) <= tolerance,
                 qPrintable(QStringLiteral("%1 is %2 of the way to blue").arg(colour.name()).arg(share)));
        // On the line between the two colours, not some third colour.
        const double byBlue = double(white.blue() - colour.blue()) / (white.blue() - blue.blue());
        QVERIFY2(std::abs(byBlue - share) <= 0.1, qPrintable(colour.name()));
    }

    void shouldFrameBox_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::newRow("Edit1") << QRect(QPoint(8, 24), QPoint(176, 42));
        QTest::newRow("Edit2") << QRect(QPoint(8, 64), QPoint(176, 82));
        QTest::newRow("Edit3") << QRect(QPoint(8, 104), QPoint(176, 122));
        QTest::newRow("Edit4") << QRect(QPoint(8, 152), QPoint(40, 170));
        QTest::newRow("Edit5") << QRect(QPoint(56, 152), QPoint(104, 170));
        QTest::newRow("Edit6") << QRect(QPoint(120, 152), QPoint(176, 170));
    }

    void shouldFrameBox()
    {
        QFETCH(QRect, frame);
        const auto outline = [](QRect rectangle) {
            std::vector<QPoint> points;
            for (int x = rectangle.left(); x <= rectangle.right(); ++x)
                points.insert(points.end(), {QPoint(x, rectangle.top()), QPoint(x, rectangle.bottom())});
            for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
                points.insert(points.end(), {QPoint(rectangle.left(), y), QPoint(rectangle.right(), y)});
            return points;
        };
        for (const QPoint point : outline(frame))
            QVERIFY2(isBlack(picture.pixel(point)), qPrintable(QStringLiteral("(%1, %2) not black").arg(point.x()).arg(point.y())));
        for (const QRect ring : {frame.adjusted(1, 1, -1, -1), frame.adjusted(-1, -1, 1, 1)})
            for (const QPoint point : outline(ring))
                QVERIFY2(!isBlack(picture.pixel(point)), qPrintable(QStringLiteral("(%1, %2) black").arg(point.x()).arg(point.y())));
    }

    void shouldPlaceCaptionWithinItsExtent_data() { addCaptionRows(); }

    void shouldPlaceCaptionWithinItsExtent()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const QRect ink = blackBounds(captionRegion(inkLeft, inkRight, capTop, box));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(std::abs(ink.left() - inkLeft) <= 2, qPrintable(QString::number(ink.left())));
        QVERIFY2(std::abs(ink.right() - inkRight) <= 2, qPrintable(QString::number(ink.right())));
    }

    void shouldStandCaptionOnItsBaseline_data() { addCaptionRows(); }

    void shouldStandCaptionOnItsBaseline()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        QFETCH(int, baseline);
        const QRect region = captionRegion(inkLeft, inkRight, capTop, box);
        const int onBaseline = blackInRow(region, baseline);
        // Every letter ends on the baseline; below it only descenders (the feet of Д,
        // the tails of р, у, ц, ф).
        QVERIFY2(onBaseline >= (inkRight - inkLeft) / 4, qPrintable(QString::number(onBaseline)));
        const int belowBaseline = blackInRow(region, baseline + 1);
        QVERIFY2(belowBaseline * 2 < onBaseline, qPrintable(QStringLiteral("%1 below, %2 on").arg(belowBaseline).arg(onBaseline)));
        for (int y = baseline + 4; y <= region.bottom(); ++y)
            QCOMPARE(blackInRow(region, y), 0);
    }

    void shouldRaiseCapitalsToCapTop_data() { addCaptionRows(); }

    void shouldRaiseCapitalsToCapTop()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const QRect region = captionRegion(inkLeft, inkRight, capTop, box);
        QVERIFY(blackInRow(region, capTop) >= 2);
        // Only an ascender (the stem of ф) may stand above the capitals, by one row.
        QVERIFY(blackInRow(region, capTop - 1) <= 3);
        for (int y = region.top(); y < capTop - 1; ++y)
            QCOMPARE(blackInRow(region, y), 0);
    }

    void shouldDrawCaptionWithoutSmoothing_data() { addCaptionRows(); }

    void shouldDrawCaptionWithoutSmoothing()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const QRect ink = blackBounds(captionRegion(inkLeft, inkRight, capTop, box));
        QVERIFY(!ink.isEmpty());
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                if (isBlack(picture.pixel(x, y)))
                    continue;
                // Glow only lightens, so a darker pixel is a smoothed edge.
                const QColor colour = picture.pixelColor(x, y);
                const QColor plain = plainBackgroundAt({x, y});
                QVERIFY2(colour.red() >= plain.red() - 4 && colour.green() >= plain.green() - 4
                             && colour.blue() >= plain.blue() - 4,
                         qPrintable(QStringLiteral("(%1, %2) is %3 over %4").arg(x).arg(y).arg(colour.name(), plain.name())));
            }
    }

    // The first caption stands on white, where a white glow cannot show.
    void shouldGlowBesideCaption_data() { addCaptionRows(false); }

    void shouldGlowBesideCaption()
    {
        QFETCH(QRect, box);
        QFETCH(int, inkLeft);
        QFETCH(int, inkRight);
        QFETCH(int, capTop);
        const QRect ink = blackBounds(captionRegion(inkLeft, inkRight, capTop, box));
        QVERIFY(!ink.isEmpty());
        int row = ink.top();
        while (!isBlack(picture.pixel(ink.right(), row)))
            ++row;
        const QPoint beside(ink.right() + 2, row);
        QCOMPARE(nearestBlackAt(beside), 2.0);
        const QColor colour = picture.pixelColor(beside);
        const QColor plain = plainBackgroundAt(beside);
        QVERIFY2(plain.red() < white.red() - 10, qPrintable(plain.name()));
        // About half way to white next to a stroke; a quarter at two pixels is plenty.
        QVERIFY2(colour.red() - plain.red() >= (white.red() - plain.red()) / 4,
                 qPrintable(QStringLiteral("%1 over %2").arg(colour.name(), plain.name())));
    }

    void shouldGlowAroundFrames_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<double>("minimumLightening");  // share of the way to white
        QTest::addColumn<double>("maximumLightening");
        QTest::newRow("next to Edit6's right side") << QPoint(177, 161) << 0.35 << 0.65;
        QTest::newRow("next to Edit5's bottom") << QPoint(80, 171) << 0.35 << 0.65;
        QTest::newRow("two pixels right of Edit6") << QPoint(178, 161) << 0.25 << 0.6;
        QTest::newRow("six pixels below Edit6") << QPoint(148, 176) << 0.05 << 0.4;
        QTest::newRow("faded out 11 pixels below Edit6") << QPoint(148, 181) << 0.0 << 0.03;
        QTest::newRow("faded out 20 pixels right of Edit3") << QPoint(196, 113) << 0.0 << 0.03;
    }

    void shouldGlowAroundFrames()
    {
        QFETCH(QPoint, point);
        QFETCH(double, minimumLightening);
        QFETCH(double, maximumLightening);
        const QColor colour = picture.pixelColor(point);
        const QColor plain = plainBackgroundAt(point);
        QVERIFY2(plain.red() < white.red() - 100, qPrintable(plain.name()));
        const double lightening = double(colour.red() - plain.red()) / (white.red() - plain.red());
        QVERIFY2(lightening >= minimumLightening && lightening <= maximumLightening,
                 qPrintable(QStringLiteral("%1 over %2: %3").arg(colour.name(), plain.name()).arg(lightening)));
    }

    void shouldDrawTelephoneIcon_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("showsRing");
        QTest::newRow("16 x 16") << 16 << false;
        QTest::newRow("32 x 32") << 32 << true;
        QTest::newRow("48 x 48") << 48 << true;
    }

    void shouldDrawTelephoneIcon()
    {
        QFETCH(int, size);
        QFETCH(bool, showsRing);
        QImage icon;
        QVERIFY(icon.load(QStringLiteral(ARTWORK_DIR "/icon%1.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        icon = icon.convertToFormat(QImage::Format_ARGB32);

        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(size - 1, 0)), 0);
        // The body is narrower than the handset and the base.
        QVERIFY(qAlpha(icon.pixel(0, size * 6 / 10)) < 64);
        QVERIFY(qAlpha(icon.pixel(size - 1, size * 6 / 10)) < 64);

        const QColor centre = icon.pixelColor(size / 2, size / 2);
        QCOMPARE(centre.alpha(), 255);
        QVERIFY2(centre.red() > 150 && centre.green() < 80 && centre.blue() < 80, qPrintable(centre.name()));

        int handsetWidth = 0;
        for (int x = 0; x < size; ++x)
            handsetWidth += qAlpha(icon.pixel(x, size * 3 / 16)) > 128;
        QVERIFY2(handsetWidth >= size * 8 / 10, qPrintable(QString::number(handsetWidth)));

        if (showsRing) {
            int yellow = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    yellow += pixel.alpha() == 255 && pixel.red() > 200 && pixel.green() > 160 && pixel.blue() < 100;
                }
            QVERIFY2(yellow >= size * size / 16, qPrintable(QString::number(yellow)));
        }
    }

    void shouldDrawSameBytesEachRun()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        QCOMPARE(runTool({"--out", first.path()}).exitCode, 0);
        QCOMPARE(runTool({"--out", second.path()}).exitCode, 0);
        for (const QString &name : artworkFiles) {
            const QByteArray bytes = readAll(first.filePath(name));
            QVERIFY2(!bytes.isEmpty(), qPrintable(name));
            QVERIFY2(bytes == readAll(second.filePath(name)), qPrintable(name));
            QVERIFY2(bytes == readAll(QStringLiteral(ARTWORK_DIR "/") + name), qPrintable(name));
        }
    }

    void shouldRefuseToDrawWithoutDejaVuSansBold_data()
    {
        QTest::addColumn<QStringList>("fontFiles");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("no fonts at all") << QStringList() << QStringLiteral("\"DejaVu Sans\" is not installed");
        QTest::newRow("another family only") << QStringList{"DejaVuSerif-Bold.ttf"} << QStringLiteral("\"DejaVu Sans\" is not installed");
        QTest::newRow("no bold face") << QStringList{"DejaVuSans.ttf"} << QStringLiteral("no style \"Bold\"");
    }

    void shouldRefuseToDrawWithoutDejaVuSansBold()
    {
        QFETCH(QStringList, fontFiles);
        QFETCH(QString, complaint);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        QVERIFY(QDir(directory.path()).mkdir("fonts"));
        for (const QString &file : fontFiles) {
            const QString installed = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + file;
            if (!QFile::exists(installed))
                QSKIP(qPrintable(installed + QStringLiteral(" is not installed")));
            QVERIFY(QFile::copy(installed, directory.filePath("fonts/" + file)));
        }
        QFile config(directory.filePath("fonts.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        const QByteArray text = QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                                    .arg(directory.filePath("fonts"), directory.filePath("cache"))
                                    .toUtf8();
        QCOMPARE(config.write(text), text.size());
        config.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FONTCONFIG_FILE", config.fileName());
        const QString out = directory.filePath("out");
        const Run run = runTool({"--out", out}, environment);
        QVERIFY2(run.exitCode != 0, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(complaint), qPrintable(run.errors));
        QVERIFY(!QFile::exists(out + "/background.png"));
    }
};

QTEST_GUILESS_MAIN(tst_artwork)
#include "tst_artwork.moc"

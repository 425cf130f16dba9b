// Draws the program's artwork: the background picture of the search column, with the
// frames and captions of the search boxes, and the red telephone of the window icon.
// Each is drawn at its own size and again at twice it ("name@2x.png"), for screens
// scaled by 2. The same build on the same fonts writes byte-identical files.

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr int pictureSize = 300;
const QColor pictureWhite(252, 254, 252);
const QColor pictureBlue(40, 98, 188);

// The blue disc lies mostly beyond the picture's bottom-right corner; its soft edge
// makes the white top-left corner.
constexpr double discCentreX = 330;
constexpr double discCentreY = 332;
constexpr double discInnerRadius = 315;  // blue from here inwards
constexpr double discHalfRadius = 338;
constexpr double discOuterRadius = 365;  // white from here outwards

constexpr double glowStrength = 0.5;
constexpr double glowReach = 11;

const QString fontFamily = QStringLiteral("DejaVu Sans");
const QString fontStyle = QStringLiteral("Bold");

// Positions and sizes below are the picture's own pixels; a picture drawn at a scale
// draws each of them as a square of scale x scale pixels, with a face of its own.
struct CaptionFace {
    int scale;
    int pixelSize;
    // DejaVu Sans Bold is wider than the captions' room; one narrowing for all
    // captions keeps them alike.
    double narrowing;
    // Narrowed, DejaVu's spaces crowd the slash of "Фамилия / Предприятие".
    int wordSpacing;
};
// Capitals 9 pixels high; at twice the size 24 pixels would make them half a pixel
// short of 18, so 25, narrowed the more to keep the width.
const CaptionFace faces[] = {{1, 12, 0.85, 3}, {2, 25, 0.85 * 24 / 25, 6}};

struct Caption {
    QString text;
    QRect box;
    int inkLeft;  // the caption's horizontal extent
    int inkRight;
};

// The boxes of the window lie over these frames, so the rectangles are exactly theirs.
const Caption captions[] = {
    {QStringLiteral("Фамилия / Предприятие"), QRect(QPoint(8, 24), QPoint(176, 42)), 20, 166},
    {QStringLiteral("Должность"), QRect(QPoint(8, 64), QPoint(176, 82)), 61, 126},
    {QStringLiteral("Улица"), QRect(QPoint(8, 104), QPoint(176, 122)), 77, 112},
    {QStringLiteral("Дом"), QRect(QPoint(8, 152), QPoint(40, 170)), 10, 34},
    {QStringLiteral("Квартира"), QRect(QPoint(56, 152), QPoint(104, 170)), 53, 107},
    {QStringLiteral("Телефон"), QRect(QPoint(120, 152), QPoint(176, 170)), 125, 175},
};
// The lowest row of the capitals lies this far above the box.
constexpr int captionBaselineGap = 6;

void fail(const QString &message)
{
    std::fprintf(stderr, "drawartwork: %s\n", qPrintable(message));
    std::exit(1);
}

double smoothstep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double blueShare(double distanceFromCentre)
{
    // Two linear pieces put the half-way point at discHalfRadius, not at the middle of
    // the edge.
    double t;
    if (distanceFromCentre <= discHalfRadius)
        t = 0.5 + 0.5 * (discHalfRadius - distanceFromCentre) / (discHalfRadius - discInnerRadius);
    else
        t = 0.5 - 0.5 * (distanceFromCentre - discHalfRadius) / (discOuterRadius - discHalfRadius);
    return smoothstep(t);
}

double mix(double from, double to, double share) { return from + (to - from) * share; }

QFont captionFont(const CaptionFace &face)
{
    if (!QFontDatabase::families().contains(fontFamily))
        fail(QStringLiteral("the font family \"%1\" is not installed (fontconfig knows no such family); "
                            "install fonts-dejavu-core")
                 .arg(fontFamily));
    if (!QFontDatabase::styles(fontFamily).contains(fontStyle))
        fail(QStringLiteral("the font family \"%1\" has no style \"%2\"").arg(fontFamily, fontStyle));
    QFont font(fontFamily);
    font.setPixelSize(face.pixelSize);
    font.setWeight(QFont::Bold);
    // A glyph missing from DejaVu must fail below, not come from some other font. The
    // rendering settings are fixed here so that the user's fontconfig settings, which
    // shift the glyph positions, cannot change the picture.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setWordSpacing(face.wordSpacing);
    const QFontInfo matched(font);
    if (matched.family() != fontFamily || matched.styleName() != fontStyle)
        fail(QStringLiteral("asked for \"%1 %2\", the font system gave \"%3 %4\"")
                 .arg(fontFamily, fontStyle, matched.family(), matched.styleName()));
    const QFontMetrics metrics(font);
    for (const Caption &caption : captions)
        for (const QChar character : caption.text)
            if (!metrics.inFont(character))
                fail(QStringLiteral("\"%1\" has no glyph for '%2'").arg(fontFamily, character));
    return font;
}

QRect inkBounds(const QImage &mask)
{
    QRect bounds;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (line[x])
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

// A caption filled without smoothing into a mask of its own, so that its ink, not its
// advance, can be centred on the caption's extent.
QImage captionMask(const QFont &font, double narrowing, const QString &text, QPoint &baselineInMask)
{
    const QFontMetrics metrics(font);
    const int pixelSize = font.pixelSize();
    QImage mask(metrics.horizontalAdvance(text) + 2 * pixelSize, 3 * pixelSize, QImage::Format_Grayscale8);
    mask.fill(0);
    baselineInMask = QPoint(pixelSize, 2 * pixelSize);
    // Filled as one outline: glyphs drawn one by one under the narrowing land on
    // rounded positions and come out unevenly spaced.
    QPainterPath outline;
    outline.addText(0, 0, font, text);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(baselineInMask);
    painter.scale(narrowing, 1);
    painter.fillPath(outline, Qt::white);
    return mask;
}

// Frames and captions as a mask: 255 where a stroke is black.
QImage strokeMask(const CaptionFace &face)
{
    const QFont font = captionFont(face);
    const int scale = face.scale;
    QImage strokes(pictureSize * scale, pictureSize * scale, QImage::Format_Grayscale8);
    strokes.fill(0);
    const auto fillPixel = [&](int x, int y) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                strokes.setPixel(x * scale + dx, y * scale + dy, 255);
    };
    for (const Caption &caption : captions) {
        for (int x = caption.box.left(); x <= caption.box.right(); ++x) {
            fillPixel(x, caption.box.top());
            fillPixel(x, caption.box.bottom());
        }
        for (int y = caption.box.top(); y <= caption.box.bottom(); ++y) {
            fillPixel(caption.box.left(), y);
            fillPixel(caption.box.right(), y);
        }

        QPoint baselineInMask;
        const QImage mask = captionMask(font, face.narrowing, caption.text, baselineInMask);
        const QRect ink = inkBounds(mask);
        if (ink.isEmpty())
            fail(QStringLiteral("the caption \"%1\" came out empty").arg(caption.text));
        // Centre the ink on the extent; a width that differs by an odd number of
        // pixels leaves the extra pixel on the right.
        const int left = caption.inkLeft * scale + ((caption.inkRight - caption.inkLeft + 1) * scale - ink.width()) / 2;
        const int shiftX = left - ink.left();
        // Qt's baseline is the row boundary under the capitals: the row above it is
        // their lowest.
        const int shiftY = (caption.box.top() - captionBaselineGap + 1) * scale - baselineInMask.y();
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (mask.constScanLine(y)[x] > 127)
                    strokes.setPixel(x + shiftX, y + shiftY, 255);
    }
    return strokes;
}

// Distance from each pixel to the nearest stroke pixel, up to the reach, in the
// mask's own pixels.
std::vector<double> strokeDistances(const QImage &strokes, double reach)
{
    const int size = strokes.width();
    const int square = int(std::ceil(reach));
    std::vector<double> distances(std::size_t(size) * size, reach);
    for (int sy = 0; sy < size; ++sy) {
        const uchar *line = strokes.constScanLine(sy);
        for (int sx = 0; sx < size; ++sx) {
            if (!line[sx])
                continue;
            for (int y = std::max(0, sy - square); y <= std::min(size - 1, sy + square); ++y)
                for (int x = std::max(0, sx - square); x <= std::min(size - 1, sx + square); ++x) {
                    double &nearest = distances[std::size_t(y) * size + x];
                    nearest = std::min(nearest, std::hypot(double(sx - x), double(sy - y)));
                }
        }
    }
    return distances;
}

QImage drawBackground(const CaptionFace &face)
{
    const int scale = face.scale;
    const QImage strokes = strokeMask(face);
    const std::vector<double> distances = strokeDistances(strokes, glowReach * scale);

    const int size = pictureSize * scale;
    QImage picture(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size; ++x) {
            if (strokes.constScanLine(y)[x]) {
                line[x] = qRgb(0, 0, 0);
                continue;
            }
            // The centre of the scaled pixel, in the picture's own pixels.
            const double pictureX = (x + 0.5) / scale - 0.5;
            const double pictureY = (y + 0.5) / scale - 0.5;
            const double blue = blueShare(std::hypot(pictureX - discCentreX, pictureY - discCentreY));
            // The glow is measured from the stroke pixel's edge, not its centre.
            const double glow =
                glowStrength * (1 - smoothstep((distances[std::size_t(y) * size + x] - 1) / (scale * (glowReach - 1))));
            const auto channel = [&](int white, int blueValue) {
                const double background = mix(white, blueValue, blue);
                return int(std::lround(mix(background, white, glow)));
            };
            line[x] =
                qRgb(channel(pictureWhite.red(), pictureBlue.red()), channel(pictureWhite.green(), pictureBlue.green()),
                     channel(pictureWhite.blue(), pictureBlue.blue()));
        }
    }
    return picture;
}

// The telephone on a 32 x 32 grid, scaled to the icon's size times the scale.
QImage drawIcon(int size, int scale)
{
    const QColor outline(96, 0, 0);
    const QColor bodyRed(214, 24, 20);
    const QColor handsetRed(190, 14, 12);
    const QColor dialYellow(255, 212, 28);
    const QColor holeRed(196, 16, 14);
    const QColor highlight(255, 130, 110);

    QImage icon(size * scale, size * scale, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * scale / 32.0, size * scale / 32.0);
    // Outlines one icon pixel wide at every size keep the small icon's shape crisp.
    const double iconPixel = 32.0 / size;
    const QPen outlinePen(outline, iconPixel, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen highlightPen(highlight, iconPixel * 0.8, Qt::SolidLine, Qt::RoundCap);

    // Narrow under the handset, spreading to a base as wide as the handset.
    QPainterPath body;
    body.moveTo(6.5, 9.0);
    body.lineTo(25.5, 9.0);
    body.cubicTo(27.5, 16.0, 28.0, 21.0, 29.0, 25.5);
    body.lineTo(31.0, 27.5);
    body.lineTo(31.0, 30.0);
    body.quadTo(31.0, 31.5, 29.5, 31.5);
    body.lineTo(2.5, 31.5);
    body.quadTo(1.0, 31.5, 1.0, 30.0);
    body.lineTo(1.0, 27.5);
    body.lineTo(3.0, 25.5);
    body.cubicTo(4.0, 21.0, 4.5, 16.0, 6.5, 9.0);
    body.closeSubpath();
    painter.setPen(outlinePen);
    painter.setBrush(bodyRed);
    painter.drawPath(body);
    painter.setPen(highlightPen);
    painter.drawLine(QPointF(7.6, 11.5), QPointF(5.9, 21.0));

    QPainterPath handset;
    handset.addRoundedRect(QRectF(5.0, 2.5, 22.0, 4.5), 2.0, 2.0);
    handset.addRoundedRect(QRectF(0.5, 3.5, 8.5, 8.0), 3.0, 3.0);
    handset.addRoundedRect(QRectF(23.0, 3.5, 8.5, 8.0), 3.0, 3.0);
    painter.setPen(outlinePen);
    painter.setBrush(handsetRed);
    painter.drawPath(handset.simplified());
    painter.setPen(highlightPen);
    painter.drawLine(QPointF(7.5, 4.0), QPointF(24.5, 4.0));

    const QPointF dialCentre(16.0, 19.5);
    painter.setPen(QPen(outline, iconPixel * 0.6));
    painter.setBrush(dialYellow);
    painter.drawEllipse(dialCentre, 9.0, 9.0);

    // Ten finger holes; the gap at the lower right is where the finger stop sits.
    painter.setPen(Qt::NoPen);
    painter.setBrush(holeRed);
    for (int hole = 0; hole < 10; ++hole) {
        const double angle = (45.0 + 30.0 * hole) * std::numbers::pi / 180.0;
        painter.drawEllipse(dialCentre + 6.6 * QPointF(std::cos(angle), -std::sin(angle)), 1.1, 1.1);
    }

    painter.setPen(QPen(outline, iconPixel * 0.6));
    painter.setBrush(bodyRed);
    painter.drawEllipse(dialCentre, 4.2, 4.2);
    return icon;
}

// Through a save file, so that a failed run leaves no half-written file newer than
// the tool for the build to take as up to date.
void save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(image))
        fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    if (!file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

std::optional<QString> outputDirectory(const QStringList &arguments)
{
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--out"))
        return arguments[2];
    return std::nullopt;
}

}  // namespace

int main(int argc, char *argv[])
{
    // A build step has no display, and the fonts must come from fontconfig alone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const std::optional<QString> out = outputDirectory(QCoreApplication::arguments());
    if (!out) {
        std::fputs("usage: drawartwork --out DIR\n"
                   "  writes DIR/background.png, DIR/icon16.png, DIR/icon32.png and DIR/icon48.png,\n"
                   "  and each again at twice its size as NAME@2x.png\n",
                   stderr);
        return 2;
    }
    const QDir directory(*out);
    if (!QDir().mkpath(directory.path()))
        fail(QStringLiteral("cannot create the directory %1").arg(directory.path()));

    for (const CaptionFace &face : faces) {
        const QString suffix = face.scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(face.scale);
        save(drawBackground(face), directory.filePath(QStringLiteral("background") + suffix));
        for (const int size : {16, 32, 48})
            save(drawIcon(size, face.scale), directory.filePath(QStringLiteral("icon%1").arg(size) + suffix));
    }
    return 0;
}

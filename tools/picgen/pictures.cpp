#include "pictures.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <numbers>

using namespace Qt::StringLiterals;

namespace rbu::picgen
{

namespace
{

// Gate pictures.
constexpr QRgb wallGreen = qRgb(20, 138, 71);
constexpr QRgb gateField = qRgb(255, 255, 255);
constexpr QRgb streamGreen = qRgb(137, 195, 167);

// Conveyor pictures.
constexpr QRgb beltGround = qRgb(194, 194, 194);
constexpr QRgb beltEndGround = qRgb(195, 195, 195);
constexpr QRgb beltTeal = qRgb(10, 98, 114);
constexpr QRgb pulleyGrey = qRgb(98, 98, 98);
constexpr QRgb spokeDark = qRgb(36, 36, 36);
constexpr QRgb openingLight = qRgb(224, 224, 224);
constexpr QRgb stubGrey = qRgb(166, 166, 166);

// Every belt picture shares the geometry of one pulley, so the pieces line
// up when the conveyor is laid out from them.
constexpr int upperStrandTop = 3;
constexpr int lowerStrandTop = 24;
constexpr int strandThickness = 4;
constexpr int tickLeft = 16;
constexpr int tickWidth = 2;
constexpr double pulleyX = 16.0;
constexpr double pulleyY = 15.0;
// The pulley fills the gap between the strands: 21 x 17 pixels.
constexpr double pulleyRadiusX = 10.5;
constexpr double pulleyRadiusY = 8.5;
// Where the belt wraps round the pulley at the ends, the strands' outer
// edges bound the arc: the strands are 4 pixels thick all the way round.
constexpr double wrapRadiusX = pulleyRadiusX + strandThickness;
constexpr double wrapRadiusY = pulleyRadiusY + strandThickness;

void fillRow(QImage &image, int y, int firstX, int lastX, QRgb color)
{
    firstX = std::max(firstX, 0);
    lastX = std::min(lastX, image.width() - 1);
    if (y < 0 || y >= image.height())
        return;
    for (int x = firstX; x <= lastX; ++x)
        image.setPixel(x, y, color);
}

void fillBlock(QImage &image, int firstX, int lastX, int firstY, int lastY, QRgb color)
{
    for (int y = firstY; y <= lastY; ++y)
        fillRow(image, y, firstX, lastX, color);
}

// Whether the centre of pixel (x, y) lies inside the ellipse.
bool insideEllipse(int x, int y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Distance from the centre of pixel (x, y) to the segment a-b.
double distanceToSegment(int x, int y, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const QPointF ap = QPointF(x, y) - a;
    const double t
        = std::clamp(QPointF::dotProduct(ap, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
    const QPointF d = ap - t * ab;
    return std::hypot(d.x(), d.y());
}

QImage blankPicture(int width, int height, QRgb ground)
{
    // RGB32 without alpha: the BMP writer stores it with 24 bits a pixel.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    return image;
}

// A point on the pulley's ellipse scaled by `reach`, at `degrees`
// counter-clockwise from the right (y grows downward in the picture).
QPointF onPulley(double degrees, double reach)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {pulleyX + reach * pulleyRadiusX * std::cos(a),
        pulleyY - reach * pulleyRadiusY * std::sin(a)};
}

// The pulley between the strands: a grey wheel with three light openings in
// its web and three dark spokes between them round a dark hub.
void drawPulley(QImage &image)
{
    constexpr double openingAngles[] = {90.0, 210.0, 330.0};
    constexpr double spokeAngles[] = {30.0, 150.0, 270.0};
    const QPointF hub(pulleyX, pulleyY);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!insideEllipse(x, y, pulleyX, pulleyY, pulleyRadiusX, pulleyRadiusY))
                continue;
            QRgb color = pulleyGrey;
            for (const double angle : openingAngles) {
                const QPointF c = onPulley(angle, 0.55);
                if (insideEllipse(x, y, c.x(), c.y(), 2.6, 2.1))
                    color = openingLight;
            }
            for (const double angle : spokeAngles) {
                if (distanceToSegment(x, y, hub, onPulley(angle, 0.75)) <= 0.95)
                    color = spokeDark;
            }
            if (insideEllipse(x, y, pulleyX, pulleyY, 1.6, 1.6))
                color = spokeDark;
            image.setPixel(x, y, color);
        }
    }
}

// The strands between the columns firstX and lastX.
void drawStrands(QImage &image, int firstX, int lastX, QRgb color)
{
    for (const int top : {upperStrandTop, lowerStrandTop})
        fillBlock(image, firstX, lastX, top, top + strandThickness - 1, color);
}

// The short marks over the upper strand and under the lower one, where the
// belt's idler rollers stand.
void drawTicks(QImage &image)
{
    const int lastX = tickLeft + tickWidth - 1;
    fillBlock(image, tickLeft, lastX, upperStrandTop - 2, upperStrandTop - 1, beltTeal);
    const int belowLower = lowerStrandTop + strandThickness;
    fillBlock(image, tickLeft, lastX, belowLower, belowLower + 1, beltTeal);
}

// The belt wrapped round one side of the pulley: the ring between the pulley
// and the strands' outer edges, on the side chosen by `onThisSide`.
void drawWrap(QImage &image, std::predicate<int> auto onThisSide)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (onThisSide(x) && insideEllipse(x, y, pulleyX, pulleyY, wrapRadiusX, wrapRadiusY)
                && !insideEllipse(x, y, pulleyX, pulleyY, pulleyRadiusX, pulleyRadiusY))
                image.setPixel(x, y, beltTeal);
        }
    }
}

QImage boltPicture(bool open)
{
    constexpr int width = 61;
    constexpr int height = 21;
    QImage image = blankPicture(width, height, gateField);
    for (int y = 0; y < height; ++y) {
        // Each wall is two pixels wide at the top and eleven at the bottom.
        const int wall = 2 + (9 * y + (height - 1) / 2) / (height - 1);
        fillRow(image, y, 0, wall - 1, wallGreen);
        fillRow(image, y, width - wall, width - 1, wallGreen);
    }
    if (open) {
        // The stream narrows from x 18..42 at the top edge to a point at
        // (35, 19), a little right of the gate's middle.
        const QPointF left(18.0, 0.0);
        const QPointF right(42.0, 0.0);
        const QPointF tip(35.0, 19.0);
        for (int y = 0; y <= 19; ++y) {
            const double t = y / tip.y();
            const double x0 = left.x() + t * (tip.x() - left.x());
            const double x1 = right.x() + t * (tip.x() - right.x());
            fillRow(image, y, static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(x1)),
                streamGreen);
        }
    }
    return image;
}

// The classic 16-colour palette of the desktop.
QList<QRgb> sixteenColours()
{
    return {qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
        qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255),
        qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

constexpr QRgb tileFace = qRgb(192, 192, 192);
constexpr QRgb tileLight = qRgb(255, 255, 255);
constexpr QRgb tileShadow = qRgb(128, 128, 128);
constexpr QRgb tileEdge = qRgb(0, 0, 0);
constexpr QRgb silhouette = qRgb(128, 128, 128);

// The icon is designed on a grid of cells, 32 a side for the detailed
// drawing and 16 for the simplified one the smallest sizes need. At its own
// size a design is drawn cell for pixel; at a larger size each pixel takes the
// colour of the design at the pixel's centre, so edges stay sharp and no
// colour outside the palette appears. Every test is done in integers: a
// pixel centre (px + 1/2) * grid / size compared with a cell edge.
struct IconDesign {
    struct Block {
        QRect cells;
        QRgb color;
    };
    int grid;
    // The raised tile, painted first, in order.
    QList<Block> tile;
    // The inclined conveyor gallery, a 45-degree band: the cells (x, y) with
    // left <= x <= right and firstDiagonal <= x + y <= lastDiagonal, one to
    // three cells a column.
    struct Gallery {
        int left;
        int right;
        int firstDiagonal;
        int lastDiagonal;
    } gallery;
    // The rest of the plant, painted over the gallery.
    QList<Block> plant;
};

// A raised tile: light on the top and left, shadowed on the bottom and
// right, like a button of the desktop.
QList<IconDesign::Block> tile(int grid)
{
    const int last = grid - 1;
    return {
        {QRect(QPoint(0, 0), QPoint(last, last)), tileFace},
        {QRect(QPoint(0, 0), QPoint(last, 0)), tileLight},
        {QRect(QPoint(0, 0), QPoint(0, last)), tileLight},
        {QRect(QPoint(0, last), QPoint(last, last)), tileEdge},
        {QRect(QPoint(last, 0), QPoint(last, last)), tileEdge},
        {QRect(QPoint(1, last - 1), QPoint(last - 1, last - 1)), tileShadow},
        {QRect(QPoint(last - 1, 1), QPoint(last - 1, last - 1)), tileShadow},
    };
}

// The plant's silhouette on the tile: an inclined conveyor gallery rising
// from the lower left to the low mixing building, two tall cement silos at
// the right, all standing on the ground line.
IconDesign design32()
{
    IconDesign design{32, tile(32), {3, 13, 28, 30}, {}};
    const QRect plant[] = {
        QRect(QPoint(2, 27), QPoint(28, 27)), // ground line
        QRect(QPoint(6, 23), QPoint(6, 26)), // gallery support
        QRect(QPoint(10, 19), QPoint(10, 26)), // gallery support
        QRect(QPoint(13, 14), QPoint(18, 26)), // the low building
        QRect(QPoint(20, 5), QPoint(23, 21)), // silo 1
        QRect(QPoint(21, 4), QPoint(22, 4)), // its roof
        QRect(QPoint(21, 22), QPoint(22, 23)), // its cone
        QRect(QPoint(20, 24), QPoint(20, 26)), // its legs
        QRect(QPoint(23, 24), QPoint(23, 26)),
        QRect(QPoint(25, 5), QPoint(28, 21)), // silo 2
        QRect(QPoint(26, 4), QPoint(27, 4)), // its roof
        QRect(QPoint(26, 22), QPoint(27, 23)), // its cone
        QRect(QPoint(25, 24), QPoint(25, 26)), // its legs
        QRect(QPoint(28, 24), QPoint(28, 26)),
    };
    for (const QRect &cells : plant)
        design.plant.append({cells, silhouette});
    return design;
}

// The same plant with room for only the essentials: a one-cell gallery, the
// building, the two silos and the ground.
IconDesign design16()
{
    IconDesign design{16, tile(16), {2, 4, 13, 13}, {}};
    const QRect plant[] = {
        QRect(QPoint(2, 12), QPoint(12, 12)), // ground line
        QRect(QPoint(4, 8), QPoint(6, 11)), // the low building
        QRect(QPoint(8, 2), QPoint(9, 11)), // silo 1
        QRect(QPoint(11, 2), QPoint(12, 11)), // silo 2
    };
    for (const QRect &cells : plant)
        design.plant.append({cells, silhouette});
    return design;
}

// Whether the centre of pixel `p` of an image `size` pixels wide lies in the
// cells first..last of a design `grid` cells wide: first <= (p + 1/2) *
// grid / size < last + 1.
bool centreInCells(int p, int first, int last, int grid, int size)
{
    const int centre = (2 * p + 1) * grid;
    return 2 * first * size <= centre && centre < 2 * (last + 1) * size;
}

bool inGallery(int px, int py, const IconDesign &design, int size)
{
    const IconDesign::Gallery &g = design.gallery;
    // The cell (x, y) has its centre on x + y + 1: the band between the
    // diagonals half a cell outside the first and the last.
    const int centreSum = 2 * (px + py + 1) * design.grid;
    return centreInCells(px, g.left, g.right, design.grid, size)
        && (2 * g.firstDiagonal + 1) * size <= centreSum
        && centreSum < (2 * g.lastDiagonal + 3) * size;
}

QRgb iconPixel(int px, int py, const IconDesign &design, int size)
{
    QRgb color = tileFace;
    auto paint = [&](const IconDesign::Block &block) {
        const QRect &c = block.cells;
        if (centreInCells(px, c.left(), c.right(), design.grid, size)
            && centreInCells(py, c.top(), c.bottom(), design.grid, size))
            color = block.color;
    };
    for (const IconDesign::Block &block : design.tile)
        paint(block);
    if (inGallery(px, py, design, size))
        color = silhouette;
    for (const IconDesign::Block &block : design.plant)
        paint(block);
    return color;
}

// Sizes from 32 up draw the detailed design, smaller ones the simple one.
IconDesign iconDesign(int size) { return size >= 32 ? design32() : design16(); }

QString svgColor(QRgb color) { return QColor(color).name(QColor::HexRgb); }

} // namespace

QImage boltOpenPicture() { return boltPicture(true); }

QImage boltClosePicture() { return boltPicture(false); }

QImage trnsprtPicture()
{
    QImage image = blankPicture(35, 32, beltGround);
    drawStrands(image, 0, image.width() - 1, beltTeal);
    drawTicks(image);
    drawPulley(image);
    // The last column and row were never part of the repeated segment.
    fillBlock(
        image, image.width() - 1, image.width() - 1, 0, image.height() - 1, qRgb(255, 255, 255));
    fillBlock(
        image, 0, image.width() - 1, image.height() - 1, image.height() - 1, qRgb(255, 255, 255));
    return image;
}

QImage trnsprtLeftPicture()
{
    QImage image = blankPicture(35, 32, beltGround);
    const int middle = static_cast<int>(pulleyX);
    // Where the belt turns, the frame's strands run on faintly to the edge.
    drawStrands(image, 0, middle - 1, stubGrey);
    drawStrands(image, middle, image.width() - 1, beltTeal);
    drawWrap(image, [=](int x) { return x <= middle; });
    drawTicks(image);
    drawPulley(image);
    return image;
}

QImage trnsprtRightPicture()
{
    QImage image = blankPicture(35, 31, beltEndGround);
    const int middle = static_cast<int>(pulleyX);
    drawStrands(image, 0, middle, beltTeal);
    drawWrap(image, [=](int x) { return x >= middle; });
    // The drive's spike, pointing right from the wrap at mid-height.
    const int wrapEnd = static_cast<int>(pulleyX + wrapRadiusX);
    const int mid = static_cast<int>(pulleyY);
    for (int step = 0; step < 3; ++step)
        fillBlock(image, wrapEnd + 1 + step, wrapEnd + 1 + step, mid - 2 + step, mid + 2 - step,
            beltTeal);
    drawTicks(image);
    drawPulley(image);
    // The frame's edge along the right border.
    fillBlock(image, image.width() - 1, image.width() - 1, 0, image.height() - 1, qRgb(0, 0, 0));
    return image;
}

QImage consoleIcon(int size)
{
    const IconDesign design = iconDesign(size);
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, iconPixel(x, y, design, size));
    }
    // Every colour used is one of the sixteen, so the conversion is exact.
    return image.convertToFormat(QImage::Format_Indexed8, sixteenColours(), Qt::ThresholdDither);
}

QByteArray consoleIconSvg()
{
    const IconDesign design = design32();
    QString svg;
    QTextStream out(&svg);
    const int grid = design.grid;
    out << u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_s
        << u"<!-- Drawn by tools/picgen from the design of the PNG icons. -->\n"_s
        << u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
           "viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">\n"_s.arg(grid);
    auto rect = [&](const IconDesign::Block &block) {
        const QRect &c = block.cells;
        out << u"  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n"_s
                   .arg(c.left())
                   .arg(c.top())
                   .arg(c.width())
                   .arg(c.height())
                   .arg(svgColor(block.color));
    };
    for (const IconDesign::Block &block : design.tile)
        rect(block);
    // The gallery's band: its columns' outer edges cut by the two diagonals
    // x + y = first + 1/2 and x + y = last + 3/2.
    const IconDesign::Gallery &g = design.gallery;
    const double low = g.firstDiagonal + 0.5;
    const double high = g.lastDiagonal + 1.5;
    const int left = g.left;
    const int right = g.right + 1;
    out << u"  <polygon points=\"%1,%2 %3,%4 %3,%5 %1,%6\" fill=\"%7\"/>\n"_s.arg(left)
               .arg(low - left)
               .arg(right)
               .arg(low - right)
               .arg(high - right)
               .arg(high - left)
               .arg(svgColor(silhouette));
    for (const IconDesign::Block &block : design.plant)
        rect(block);
    out << u"</svg>\n"_s;
    out.flush();
    return svg.toUtf8();
}

} // namespace rbu::picgen

// The outlines of the plant's vessels, pixel by pixel: the telling pixels of
// every surface at fixed coordinates, and whole-surface checks of each drawing
// against its polygon computed here independently.
// Over 500 lines: the table of every surface's telling pixels is a good part
// of it, and the whole-surface checks belong beside it.

#include "drawing/colors.h"
#include "drawing/outlines.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;
using rbu::Color;
using namespace rbu::console;

// Lets Outline and Color travel in QTest data columns: addColumn and QFETCH need each column type
// registered as a metatype.
Q_DECLARE_METATYPE(rbu::console::Outline)
Q_DECLARE_METATYPE(rbu::Color)

namespace
{

// QImage::pixel returns a QRgb, so each palette colour is turned into one before comparing;
// QColor::rgb gives the opaque value, which is what a Format_RGB32 image reports.
QRgb rgbOf(Color color) { return toQColor(color).rgb(); }

// Surfaces of one shape share one set of telling pixels; sameShapeDrawnAlike checks that each pair
// within these groups is drawn identically, so the shared rows stand for every member.
const QList<Outline> cementBunks{Outline::CementBunk1Image, Outline::CementBunk2Image};
const QList<Outline> weighHoppers{Outline::CementWghtImage, Outline::WaterWghtImage};
const QList<Outline> bins{Outline::SandImage, Outline::Macadam1Image, Outline::Macadam2Image};

// One straight line from a to b; the order of the ends matters to minorAt, which measures from a,
// and to edgesAreUnbroken, which walks from a to b.
struct Segment {
    QPoint a;
    QPoint b;
};

// The polygon's edges, the closing one included, and the extra line.
std::vector<Segment> redSegments(Outline surface)
{
    const auto vertices = outlineVertices(surface);
    std::vector<Segment> segments;
    // One slot per vertex for the edges and one more for the extra line, if the surface has one.
    segments.reserve(vertices.size() + 1);
    // Edge i joins vertex i to the next, and the modulo makes the last vertex join the first: with
    // six vertices, i = 5 gives the closing edge from vertex 5 back to vertex 0.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        segments.push_back({vertices[i], vertices[(i + 1) % vertices.size()]});
    // The extra line comes after every polygon edge; edgesAreUnbroken relies on this order,
    // treating any index at or past the vertex count as the extra line.
    if (const auto extra = outlineExtraLine(surface))
        segments.push_back({extra->p1(), extra->p2()});
    return segments;
}

// Where the ideal line a-b lies across the step `major` of its longer axis:
// the coordinate on the other axis.
double minorAt(const Segment &s, int major)
{
    // Ties go to x, so a 45-degree line is stepped across x. For the cement bunker's right cone, a
    // = (72,80) and b = (64,96): |dx| = 8 < |dy| = 16, so it steps across y, and at major 88 the
    // result is 72 + (88 - 80) * (-8) / 16 = 68, the telling pixel (68,88).
    const bool xMajor = std::abs(s.b.x() - s.a.x()) >= std::abs(s.b.y() - s.a.y());
    if (xMajor)
        return s.a.y() + double(major - s.a.x()) * (s.b.y() - s.a.y()) / (s.b.x() - s.a.x());
    return s.a.x() + double(major - s.a.y()) * (s.b.x() - s.a.x()) / (s.b.y() - s.a.y());
}

// Must pick the axis exactly as minorAt does, so that the major coordinate callers pass is the one
// minorAt interprets.
bool isXMajor(const Segment &s)
{
    return std::abs(s.b.x() - s.a.x()) >= std::abs(s.b.y() - s.a.y());
}

// Whether pixel p is one a line from a to b may light: within the segment's
// span and at most half a pixel off the ideal line across its longer axis.
bool onSegment(QPoint p, const Segment &s)
{
    const bool xMajor = isXMajor(s);
    const int major = xMajor ? p.x() : p.y();
    const int minor = xMajor ? p.y() : p.x();
    const int from = xMajor ? s.a.x() : s.a.y();
    const int to = xMajor ? s.b.x() : s.b.y();
    // The span check includes both end points and looks at the major axis only; the half-pixel
    // rule then decides the other axis.
    if (major < std::min(from, to) || major > std::max(from, to))
        return false;
    // A pixel exactly half a pixel off passes, so at an ideal minor of 173.5 both 173 and 174
    // count as on the line.
    return std::abs(minor - minorAt(s, major)) <= 0.5;
}

// Crossing-number test for the centre of pixel p, with no pixel rules at
// all: the oracle for the fill.
bool insidePolygon(std::span<const QPoint> vertices, QPoint p)
{
    bool inside = false;
    // j trails i by one, starting at the last vertex, so the first pair tested is the closing edge
    // from the last vertex back to the first.
    for (std::size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++) {
        const QPoint a = vertices[i];
        const QPoint b = vertices[j];
        // Half-open test: an edge counts only when one end is strictly below the row and the other
        // is not, so a vertex lying on the row is counted once, and horizontal edges never count,
        // which also keeps the division below from dividing by zero.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = a.x() + double(p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            // Crossings to the right of the pixel are counted, and an odd count means inside. For
            // the cement bunker at (36,40), only the right wall at x = 72 crosses to the right;
            // the left wall at x = 0 lies left, so the pixel is inside.
            if (p.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

// Adds one data row per listed surface, named after the surface, the label and the pixel, as in
// "CementBunk1Image seam (36,80)"; the values follow the column order surface, pixel, expected
// that tellingPixels_data declares.
void addRowsFor(const QList<Outline> &surfaces, const char *what, QPoint p, Color expected)
{
    for (const Outline surface : surfaces) {
        QTest::addRow("%s %s (%d,%d)", qPrintable(outlineName(surface)), what, p.x(), p.y())
            << surface << p << expected;
    }
}

void addRow(Outline surface, const char *what, QPoint p, Color expected)
{
    addRowsFor({surface}, what, p, expected);
}

} // namespace

// Data-driven QTest suite: each _data slot declares columns and adds rows, and QTest runs the slot
// of the same name once per row, where QFETCH reads that row's values.
class TestOutlines : public QObject
{
    Q_OBJECT

private slots:
    void sizeAndName_data();
    void sizeAndName();
    void tellingPixels_data();
    void tellingPixels();
    // Four whole-surface tests share the one-row-per-surface table built by surfaceRows.
    void onlyTheThreeColours_data() { surfaceRows(); }
    void onlyTheThreeColours();
    void edgesLieOnTheLines_data() { surfaceRows(); }
    void edgesLieOnTheLines();
    void edgesAreUnbroken_data() { surfaceRows(); }
    void edgesAreUnbroken();
    void fillMatchesThePolygon_data() { surfaceRows(); }
    void fillMatchesThePolygon();
    void sameShapeDrawnAlike_data();
    void sameShapeDrawnAlike();
    void lineToLeavesOutTheEndPoint_data() { lineRows(); }
    void lineToLeavesOutTheEndPoint();
    void segmentDrawsBothEnds_data() { lineRows(); }
    void segmentDrawsBothEnds();
    void drawingOffTheImageIsClipped();

private:
    static void surfaceRows();
    static void lineRows();
};

void TestOutlines::sizeAndName_data()
{
    QTest::addColumn<Outline>("surface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Each row is named after the surface's own name, which the test then also expects outlineName
    // to return.
    const auto row = [](Outline surface, const QString &name, QSize size) {
        QTest::newRow(qPrintable(name)) << surface << name << size;
    };
    // Surfaces in one shape group share a size; the three bins all measure 122 by 98.
    row(Outline::CementBunk1Image, u"CementBunk1Image"_s, {73, 97});
    row(Outline::CementBunk2Image, u"CementBunk2Image"_s, {73, 97});
    row(Outline::CementBunkImage, u"CementBunkImage"_s, {178, 49});
    row(Outline::CementWghtImage, u"CementWghtImage"_s, {85, 98});
    row(Outline::WaterWghtImage, u"WaterWghtImage"_s, {85, 98});
    row(Outline::WaterBunkImage, u"WaterBunkImage"_s, {118, 55});
    row(Outline::SandImage, u"SandImage"_s, {122, 98});
    row(Outline::Macadam1Image, u"Macadam1Image"_s, {122, 98});
    row(Outline::Macadam2Image, u"Macadam2Image"_s, {122, 98});
    row(Outline::MixerImage, u"MixerImage"_s, {236, 81});
}

void TestOutlines::sizeAndName()
{
    QFETCH(Outline, surface);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(outlineName(surface), name);
    // Checks outlineSize against the drawn image as well, so the two cannot disagree about a
    // surface's extent.
    QCOMPARE(outlineSize(surface), size);
    const QImage image = drawOutline(surface);
    QCOMPARE(image.size(), size);
    // The other tests compare raw QRgb values from image.pixel, which relies on this 32-bit
    // format.
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

void TestOutlines::tellingPixels_data()
{
    QTest::addColumn<Outline>("surface");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<Color>("expected");
    // The three colours a drawing may use: the ground around the vessel, the fill inside its
    // polygon, and its red edges.
    constexpr Color ground = Color::clBtnFace;
    constexpr Color inside = Color::clBackground;
    constexpr Color red = Color::clRed;

    // Cement bunkers: a silo with a cone, the seam across at row 80.
    for (const QPoint vertex :
        {QPoint(0, 0), QPoint(72, 0), QPoint(72, 80), QPoint(64, 96), QPoint(6, 96), QPoint(0, 80)})
        addRowsFor(cementBunks, "vertex", vertex, red);
    addRowsFor(cementBunks, "top edge", {36, 0}, red);
    addRowsFor(cementBunks, "right wall", {72, 40}, red);
    // The cone edge from (72,80) to (64,96) steps across y; at row 88 its ideal x is 72 + 8 * (-8)
    // / 16 = 68.
    addRowsFor(cementBunks, "right cone", {68, 88}, red);
    addRowsFor(cementBunks, "outlet", {35, 96}, red);
    addRowsFor(cementBunks, "left cone", {3, 88}, red);
    addRowsFor(cementBunks, "closing edge, left wall", {0, 40}, red);
    addRowsFor(cementBunks, "seam", {36, 80}, red);
    // Pixel (1,80) sits just inside the left wall, so it is red only if the seam runs all the way
    // to the wall.
    addRowsFor(cementBunks, "seam next to the left wall", {1, 80}, red);
    addRowsFor(cementBunks, "inside the silo", {36, 40}, inside);
    // The seam is a single row: the pixel above it is fill.
    addRowsFor(cementBunks, "just above the seam", {36, 79}, inside);
    addRowsFor(cementBunks, "inside the cone", {36, 90}, inside);
    // At row 95 the left cone's ideal x is 6 + (95 - 96) * (-6) / (-16) = 5.625, so x = 1 lies
    // outside the polygon and keeps the ground colour; both bottom corners are outside for the
    // same reason.
    addRowsFor(cementBunks, "beside the cone, left", {1, 95}, ground);
    addRowsFor(cementBunks, "beside the cone, right", {70, 95}, ground);
    addRowsFor(cementBunks, "bottom left corner", {0, 96}, ground);
    addRowsFor(cementBunks, "bottom right corner", {72, 96}, ground);

    // Chutes under the bunkers and the feeder trough.
    const Outline chutes = Outline::CementBunkImage;
    for (const QPoint vertex : {QPoint(5, 0), QPoint(65, 0), QPoint(65, 10), QPoint(75, 20),
             QPoint(86, 10), QPoint(86, 0), QPoint(146, 0), QPoint(146, 10), QPoint(105, 30),
             QPoint(177, 30), QPoint(170, 48), QPoint(51, 48), QPoint(51, 30), QPoint(5, 10)})
        addRow(chutes, "vertex", vertex, red);
    // The closing edge runs from the last vertex (5,10) back to the first, (5,0).
    addRow(chutes, "closing edge, left chute's outer wall", {5, 5}, red);
    addRow(chutes, "inside the left chute", {35, 5}, inside);
    addRow(chutes, "inside the right chute", {116, 5}, inside);
    addRow(chutes, "between the chutes", {75, 5}, ground);
    // The two chutes meet at the vertex (75,20); the row above it is outside the polygon, the row
    // below inside.
    addRow(chutes, "just above where the chutes meet", {75, 19}, ground);
    addRow(chutes, "just below where the chutes meet", {75, 21}, inside);
    // No polygon edge passes (80,30): the nearest run from (146,10) to (105,30) and from (51,30)
    // to (5,10). So edgesLieOnTheLines accepts this red pixel only if it lies on the extra line,
    // and its neighbours in rows 29 and 31 stay fill.
    addRow(chutes, "trough top drawn through under the chutes", {80, 30}, red);
    addRow(chutes, "trough top, last pixel before its end", {176, 30}, red);
    addRow(chutes, "above the drawn-through trough top", {80, 29}, inside);
    addRow(chutes, "below the drawn-through trough top", {80, 31}, inside);
    addRow(chutes, "inside the trough", {110, 40}, inside);
    addRow(chutes, "trough's left wall", {51, 40}, red);
    addRow(chutes, "left of the trough", {50, 40}, ground);
    addRow(chutes, "inside the trough's left wall", {52, 40}, inside);
    // The sloping end from (177,30) to (170,48) has its ideal x at row 39 at 177 + 9 * (-7) / 18 =
    // 173.5, so 172 lies inside and 176 outside, with either 173 or 174 allowed to be red.
    addRow(chutes, "inside the trough's sloping right end", {172, 39}, inside);
    addRow(chutes, "beyond the trough's sloping right end", {176, 39}, ground);
    addRow(chutes, "bottom right corner", {177, 48}, ground);
    // At row 33 the same edge lies at about x = 175.8, so x = 177 is beyond it.
    addRow(chutes, "right of the trough's sloping end", {177, 33}, ground);

    // Weigh hoppers: a box with a cone, the seam across at row 77.
    for (const QPoint vertex : {QPoint(0, 0), QPoint(84, 0), QPoint(84, 77), QPoint(69, 97),
             QPoint(13, 97), QPoint(0, 77)})
        addRowsFor(weighHoppers, "vertex", vertex, red);
    // The right cone from (84,77) to (69,97) moves 15 across for 20 down, 0.75 a row: at row 81
    // its x is 84 - 3 = 81, and every four rows further it moves three to the left, giving the
    // four points listed.
    for (const QPoint onCone : {QPoint(81, 81), QPoint(78, 85), QPoint(75, 89), QPoint(72, 93)})
        addRowsFor(weighHoppers, "right cone", onCone, red);
    addRowsFor(weighHoppers, "closing edge, left wall", {0, 40}, red);
    addRowsFor(weighHoppers, "outlet", {41, 97}, red);
    addRowsFor(weighHoppers, "seam", {42, 77}, red);
    addRowsFor(weighHoppers, "seam next to the left wall", {1, 77}, red);
    addRowsFor(weighHoppers, "inside the box", {42, 40}, inside);
    addRowsFor(weighHoppers, "just above the seam", {42, 76}, inside);
    addRowsFor(weighHoppers, "just below the seam", {42, 78}, inside);
    addRowsFor(weighHoppers, "inside the cone", {20, 90}, inside);
    // The left cone from (13,97) to (0,77) lies at x = 8.45 on row 90, so (2,90) is outside; on
    // the right, row 96 lies near x = 69.75, far left of 83.
    addRowsFor(weighHoppers, "beside the cone, left", {2, 90}, ground);
    addRowsFor(weighHoppers, "beside the cone, right", {83, 96}, ground);
    addRowsFor(weighHoppers, "bottom left corner", {0, 97}, ground);
    addRowsFor(weighHoppers, "bottom right corner", {84, 97}, ground);

    // Pipes and funnel over the water weigh hopper.
    const Outline pipes = Outline::WaterBunkImage;
    addRow(pipes, "left pipe's upper edge at the border", {0, 17}, red);
    addRow(pipes, "left pipe's lower edge at the border", {0, 30}, red);
    addRow(pipes, "closing edge, across the left pipe's end", {0, 24}, red);
    addRow(pipes, "where the pipes meet", {60, 30}, red);
    addRow(pipes, "funnel, top right", {90, 40}, red);
    addRow(pipes, "funnel, top left", {30, 40}, red);
    addRow(pipes, "inside the left pipe", {10, 24}, inside);
    addRow(pipes, "above the pipes", {60, 10}, ground);
    addRow(pipes, "top left corner", {0, 0}, ground);
    // The last column shows fill across the right pipe with ground above and below it, so no edge
    // is drawn along the image's right border.
    addRow(pipes, "right pipe runs on at the right edge", {117, 27}, inside);
    addRow(pipes, "above the right pipe at the right edge", {117, 12}, ground);
    addRow(pipes, "below the right pipe at the right edge", {117, 40}, ground);
    addRow(pipes, "divider", {60, 45}, red);
    // The divider is red down to the last row, while the funnel on either side of it shows fill
    // there and no edge along the bottom border.
    addRow(pipes, "divider reaches the bottom edge", {60, 54}, red);
    addRow(pipes, "left of the divider", {59, 45}, inside);
    addRow(pipes, "right of the divider", {61, 45}, inside);
    addRow(pipes, "funnel runs on at the bottom edge, left half", {45, 54}, inside);
    addRow(pipes, "funnel runs on at the bottom edge, right half", {75, 54}, inside);
    addRow(pipes, "left of the funnel at the bottom edge", {20, 54}, ground);
    addRow(pipes, "right of the funnel at the bottom edge", {100, 54}, ground);

    // Aggregate bins, open at the bottom.
    addRowsFor(bins, "top left", {0, 0}, red);
    addRowsFor(bins, "top right", {121, 0}, red);
    addRowsFor(bins, "top edge", {60, 0}, red);
    // The listed points on the left side go down 14 rows for every 5 columns, starting from the
    // top-left corner (0,0).
    for (const QPoint onLeft :
        {QPoint(5, 14), QPoint(10, 28), QPoint(15, 42), QPoint(20, 56), QPoint(30, 84)})
        addRowsFor(bins, "closing edge, left side", onLeft, red);
    addRowsFor(bins, "right side", {105, 49}, red);
    addRowsFor(bins, "inside", {60, 50}, inside);
    addRowsFor(bins, "left side at the last row", {35, 97}, red);
    addRowsFor(bins, "right side at the last row", {89, 97}, red);
    // The last row has fill between the two sides instead of an edge, so no bottom edge falls
    // inside the image.
    addRowsFor(bins, "open bottom, middle", {62, 97}, inside);
    addRowsFor(bins, "open bottom, at the left side", {36, 97}, inside);
    addRowsFor(bins, "open bottom, at the right side", {88, 97}, inside);
    addRowsFor(bins, "left of the bin at the last row", {34, 97}, ground);
    addRowsFor(bins, "right of the bin at the last row", {90, 97}, ground);
    addRowsFor(bins, "bottom left corner", {0, 97}, ground);
    addRowsFor(bins, "bottom right corner", {121, 97}, ground);

    // Mixer: three inlets on top, the outlet at the bottom right.
    const Outline mixer = Outline::MixerImage;
    for (const QPoint vertex :
        {QPoint(0, 10), QPoint(11, 10), QPoint(9, 0), QPoint(69, 0), QPoint(67, 10),
            QPoint(135, 10), QPoint(133, 0), QPoint(193, 0), QPoint(191, 10), QPoint(203, 10),
            QPoint(200, 0), QPoint(235, 0), QPoint(232, 10), QPoint(235, 10), QPoint(230, 75),
            QPoint(224, 75), QPoint(228, 80), QPoint(163, 80), QPoint(165, 75), QPoint(10, 75)})
        addRow(mixer, "vertex", vertex, red);
    // The polygon runs (0,10), (11,10), up the inlet to (9,0) and (69,0), then down to (67,10), so
    // no edge closes row 10 between x = 11 and 67, and the inlet opens into the body.
    addRow(mixer, "inside inlet 1", {39, 5}, inside);
    addRow(mixer, "inlet 1 open into the body", {39, 10}, inside);
    addRow(mixer, "inside inlet 2", {163, 5}, inside);
    addRow(mixer, "inside inlet 3", {218, 5}, inside);
    addRow(mixer, "left of inlet 1", {5, 5}, ground);
    addRow(mixer, "between inlets 1 and 2", {100, 5}, ground);
    addRow(mixer, "between inlets 2 and 3", {197, 5}, ground);
    // Inlet 3's right side from (235,0) to (232,10) lies at x = 233.5 on row 5, so x = 235 is
    // outside.
    addRow(mixer, "right of inlet 3", {235, 5}, ground);
    // Between the inlets the body's top is the edge from (67,10) to (135,10).
    addRow(mixer, "body's top between inlets 1 and 2", {100, 10}, red);
    addRow(mixer, "inside the body", {120, 40}, inside);
    addRow(mixer, "left of the body", {2, 40}, ground);
    // The closing edge from (10,75) to (0,10) lies at x ≈ 4.6 on row 40, so 8 is inside and 2
    // outside; the right wall from (235,10) to (230,75) lies at x ≈ 232.7 there, putting 231
    // inside and 235 outside.
    addRow(mixer, "inside the body's left wall", {8, 40}, inside);
    addRow(mixer, "inside the body's right wall", {231, 40}, inside);
    addRow(mixer, "right of the body", {235, 40}, ground);
    addRow(mixer, "body's bottom", {100, 75}, red);
    addRow(mixer, "below the body", {100, 76}, ground);
    // The bottom edge stops at (165,75) and starts again at (224,75), leaving row 75 open between
    // them into the outlet.
    addRow(mixer, "outlet open into the body", {195, 75}, inside);
    addRow(mixer, "inside the outlet", {195, 78}, inside);
    addRow(mixer, "outlet's bottom", {195, 80}, red);
    addRow(mixer, "left of the outlet", {160, 78}, ground);
    addRow(mixer, "right of the outlet", {229, 78}, ground);
    addRow(mixer, "bottom left corner", {0, 80}, ground);
    addRow(mixer, "bottom right corner", {235, 80}, ground);
}

void TestOutlines::tellingPixels()
{
    QFETCH(Outline, surface);
    QFETCH(QPoint, pixel);
    QFETCH(Color, expected);
    const QImage image = drawOutline(surface);
    // Makes a table entry that falls off the image fail as such, instead of as a puzzling colour
    // mismatch.
    QVERIFY(image.rect().contains(pixel));
    QCOMPARE(image.pixelColor(pixel), toQColor(expected));
}

void TestOutlines::surfaceRows()
{
    QTest::addColumn<Outline>("surface");
    // One row per surface in allOutlines, named by outlineName.
    for (const Outline surface : allOutlines)
        QTest::newRow(qPrintable(outlineName(surface))) << surface;
}

void TestOutlines::onlyTheThreeColours()
{
    QFETCH(Outline, surface);
    const QImage image = drawOutline(surface);
    const QList<QRgb> allowed{
        rgbOf(Color::clBtnFace), rgbOf(Color::clBackground), rgbOf(Color::clRed)};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any other shade, such as a blended edge pixel, fails at the first pixel where it is
            // found.
            if (!allowed.contains(image.pixel(x, y)))
                QFAIL(qPrintable(u"(%1,%2) is %3, not one of the three colours"_s.arg(x).arg(y).arg(
                    image.pixelColor(x, y).name())));
        }
    }
}

// No red pixel off the edges and the extra line.
void TestOutlines::edgesLieOnTheLines()
{
    QFETCH(Outline, surface);
    const QImage image = drawOutline(surface);
    const auto segments = redSegments(surface);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != rgbOf(Color::clRed))
                continue;
            const bool onALine
                = std::any_of(segments.begin(), segments.end(), [&](const Segment &s) {
                      return onSegment({x, y}, s);
                  });
            if (!onALine)
                QFAIL(qPrintable(u"red at (%1,%2), off every edge"_s.arg(x).arg(y)));
        }
    }
}

// Every edge, the closing one included, is drawn without a gap across its
// longer axis wherever it crosses the surface; the extra line too, up to
// its end point.
void TestOutlines::edgesAreUnbroken()
{
    QFETCH(Outline, surface);
    const QImage image = drawOutline(surface);
    const auto vertices = outlineVertices(surface);
    const auto segments = redSegments(surface);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment &s = segments[i];
        // redSegments puts the extra line after the polygon's edges, so indices from the vertex
        // count on belong to it.
        const bool extraLine = i >= vertices.size();
        const bool xMajor = isXMajor(s);
        const int from = xMajor ? s.a.x() : s.a.y();
        const int to = xMajor ? s.b.x() : s.b.y();
        // Walks from a to b in whichever direction the major coordinate runs.
        const int step = to >= from ? 1 : -1;
        // Includes the end point to itself, stopping once major has moved one step past it.
        for (int major = from; major != to + step; major += step) {
            // The extra line is drawn without its end point, so that step is not required.
            if (extraLine && major == to)
                break;
            // For minor = 173.5 the candidates are floor(174.0) = 174 and ceil(173.0) = 173; a
            // value not on a half gives one pixel twice, so 5.625 gives 6 and 6.
            const double minor = minorAt(s, major);
            // A line exactly half way between two pixels may light either.
            const int candidates[] = {static_cast<int>(std::floor(minor + 0.5)),
                static_cast<int>(std::ceil(minor - 0.5))};
            // A step is excused when a candidate lies off the image, since clipping may have
            // removed it; otherwise at least one candidate must be red.
            bool allOnSurface = true;
            bool lit = false;
            for (const int c : candidates) {
                const QPoint p = xMajor ? QPoint(major, c) : QPoint(c, major);
                allOnSurface = allOnSurface && image.rect().contains(p);
                lit = lit || (image.rect().contains(p) && image.pixel(p) == rgbOf(Color::clRed));
            }
            if (allOnSurface && !lit)
                QFAIL(qPrintable(u"gap in the line (%1,%2)-(%3,%4) at step %5"_s.arg(s.a.x())
                                     .arg(s.a.y())
                                     .arg(s.b.x())
                                     .arg(s.b.y())
                                     .arg(major)));
        }
    }
}

// Off the red edges, a pixel shows the desktop colour exactly when its
// centre lies inside the polygon, and the button face otherwise.
void TestOutlines::fillMatchesThePolygon()
{
    QFETCH(Outline, surface);
    const QImage image = drawOutline(surface);
    const auto vertices = outlineVertices(surface);
    int insideCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == rgbOf(Color::clRed))
                continue;
            // Red pixels are skipped above and left to the other tests; every other pixel is
            // judged by the crossing-number oracle alone.
            const bool inside = insidePolygon(vertices, {x, y});
            insideCount += inside ? 1 : 0;
            const QRgb expected = rgbOf(inside ? Color::clBackground : Color::clBtnFace);
            if (pixel != expected)
                QFAIL(qPrintable(u"(%1,%2) is %3, expected %4"_s.arg(x).arg(y).arg(
                    QColor(pixel).name(), QColor(expected).name())));
        }
    }
    // Every vessel is big: a fill that went missing would pass the loop.
    QVERIFY(insideCount > image.width() * image.height() / 4);
}

void TestOutlines::sameShapeDrawnAlike_data()
{
    QTest::addColumn<Outline>("first");
    QTest::addColumn<Outline>("second");
    QTest::newRow("cement bunkers") << Outline::CementBunk1Image << Outline::CementBunk2Image;
    QTest::newRow("weigh hoppers") << Outline::CementWghtImage << Outline::WaterWghtImage;
    QTest::newRow("sand and macadam 1") << Outline::SandImage << Outline::Macadam1Image;
    QTest::newRow("sand and macadam 2") << Outline::SandImage << Outline::Macadam2Image;
}

void TestOutlines::sameShapeDrawnAlike()
{
    QFETCH(Outline, first);
    QFETCH(Outline, second);
    // QImage equality compares size, format and every pixel, so each pair must match exactly.
    QCOMPARE(drawOutline(first), drawOutline(second));
}

void TestOutlines::lineRows()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // Lines on the 20 by 20 blank image in each direction, a steep and a shallow slope, and a
    // zero-length line whose ends coincide.
    QTest::newRow("rightward") << QPoint(2, 5) << QPoint(15, 5);
    QTest::newRow("leftward, like a seam") << QPoint(15, 5) << QPoint(2, 5);
    QTest::newRow("downward") << QPoint(5, 2) << QPoint(5, 15);
    QTest::newRow("upward") << QPoint(5, 15) << QPoint(5, 2);
    QTest::newRow("diagonal") << QPoint(2, 2) << QPoint(12, 12);
    QTest::newRow("steep") << QPoint(3, 1) << QPoint(6, 16);
    QTest::newRow("shallow, backwards") << QPoint(17, 7) << QPoint(1, 3);
    QTest::newRow("single point") << QPoint(5, 5) << QPoint(5, 5);
}

namespace
{

QImage blank()
{
    // White is not among the colours the tests draw, so any pixel that is not white was set by the
    // drawing call.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The pixels set to `color`, after checking each lies on the line.
int countOnLine(const QImage &image, QRgb color, const Segment &s)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != color)
                continue;
            ++count;
            // A zero-length line skips the position check, since minorAt divides by the line's
            // extent and onSegment cannot judge it; its pixel is still counted. The -1 makes the
            // caller's count comparison fail.
            if (s.a != s.b && !onSegment({x, y}, s))
                return -1;
        }
    }
    return count;
}

} // namespace

void TestOutlines::lineToLeavesOutTheEndPoint()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QImage image = blank();
    const QRgb red = qRgb(255, 0, 0);
    raster::drawLineTo(image, from, to, red);
    // The larger of the two coordinate differences is the number of pixels the line covers without
    // its end point; for "steep", (3,1) to (6,16), that is 15.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    // The end point stays white; for a zero-length line it is also the start, so nothing is drawn
    // at all.
    QCOMPARE(image.pixel(to), qRgb(255, 255, 255));
    // The start is checked only when the line has length, as otherwise it is the end point that
    // must stay white.
    if (steps > 0)
        QCOMPARE(image.pixel(from), red);
    // Exactly steps pixels red, each on the line; any stray pixel makes countOnLine return -1.
    QCOMPARE(countOnLine(image, red, {from, to}), steps);
}

void TestOutlines::segmentDrawsBothEnds()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QImage image = blank();
    const QRgb red = qRgb(255, 0, 0);
    raster::drawSegment(image, from, to, red);
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    QCOMPARE(image.pixel(from), red);
    QCOMPARE(image.pixel(to), red);
    // Both ends drawn: one pixel more than drawLineTo, so the single-point row expects exactly one
    // red pixel.
    QCOMPARE(countOnLine(image, red, {from, to}), steps + 1);
}

void TestOutlines::drawingOffTheImageIsClipped()
{
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);

    QImage line = blank();
    raster::drawSegment(line, {-10, 5}, {30, 5}, red);
    // The segment runs from x = -10 to 30 on row 5, so the 20-pixel-wide image keeps exactly its
    // 20 columns of it, each on the line.
    QCOMPARE(countOnLine(line, red, {{-10, 5}, {30, 5}}), line.width());

    // A polygon larger than the image on every side: all fill, no edge.
    QImage square = blank();
    const QPoint around[] = {{-5, -5}, {25, -5}, {25, 25}, {-5, 25}};
    // Every vertex lies five pixels outside the image, so no edge pixel lands on it and each pixel
    // must show the fill colour blue.
    raster::drawPolygon(square, around, blue, red);
    for (int y = 0; y < square.height(); ++y) {
        for (int x = 0; x < square.width(); ++x)
            QCOMPARE(square.pixel(x, y), blue);
    }
}

// Runs the slots under a QCoreApplication; the tests only draw into QImage and need no window.
QTEST_GUILESS_MAIN(TestOutlines)
#include "tst_outlines.moc"

#include "drawing/outlines.h"

#include "drawing/colors.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{

// Vertex tables, one per vessel shape; surfaces of the same shape share one.
// Coordinates are pixels of the surface, x to the right, y downward.

// Cement bunker: a silo with straight walls and a cone.
constexpr QPoint cementBunkVertices[] = {
    {0, 0}, // top left
    {72, 0}, // top right
    {72, 80}, // right wall meets the cone
    {64, 96}, // outlet, right end
    {6, 96}, // outlet, left end
    {0, 80}, // left wall meets the cone
};
// The seam between the straight part and the cone.
constexpr QLine cementBunkSeam{72, 80, 0, 80};

// The chutes under the two bunkers' gates, running down into the cement
// feeder's trough.
constexpr QPoint bunkerChutesVertices[] = {
    {5, 0}, // left chute, top left
    {65, 0}, // left chute, top right
    {65, 10}, // left chute, inner wall
    {75, 20}, // where the two chutes meet
    {86, 10}, // right chute, inner wall
    {86, 0}, // right chute, top left
    {146, 0}, // right chute, top right
    {146, 10}, // right chute, outer wall
    {105, 30}, // right chute meets the trough's top
    {177, 30}, // trough, top right
    {170, 48}, // trough, bottom right
    {51, 48}, // trough, bottom left
    {51, 30}, // trough, top left
    {5, 10}, // left chute, outer wall
};
// The trough's top edge, drawn right through under the chutes.
constexpr QLine troughTopEdge{51, 30, 177, 30};

// Weigh hopper: a box with a cone at the bottom.
constexpr QPoint weighHopperVertices[] = {
    {0, 0}, // top left
    {84, 0}, // top right
    {84, 77}, // right wall meets the cone
    {69, 97}, // outlet, right end
    {13, 97}, // outlet, left end
    {0, 77}, // left wall meets the cone
};
// The seam between the box and the cone. It starts one column right of the
// surface, so the visible part runs from the right edge to the left wall.
constexpr QLine weighHopperSeam{85, 77, 0, 77};

// The pipes from pumps M2 (left) and M3 (right) joining into the funnel over
// the water weigh hopper. The right pipe and the funnel run on beyond the
// surface towards the pump and the hopper and are cut off at its edges.
constexpr QPoint waterPipesVertices[] = {
    {0, 17}, // left pipe, upper edge at the left border (beside pump M2)
    {60, 30}, // where the upper edges of the two pipes meet
    {134, 17}, // right pipe, upper edge (outside the surface)
    {134, 30}, // right pipe, lower edge (outside the surface)
    {90, 40}, // funnel, top right
    {80, 100}, // funnel, bottom right (outside the surface)
    {45, 100}, // funnel, bottom left (outside the surface)
    {30, 40}, // funnel, top left
    {0, 30}, // left pipe, lower edge at the left border
};
// The divider from the pipes' meeting point down the middle of the funnel.
constexpr QLine funnelDivider{60, 30, 60, 55};

// Aggregate bin: a hopper narrowing downward. Its bottom edge lies on the row
// just below the surface, so the bin stays open where its gate sits.
constexpr QPoint binVertices[] = {
    {0, 0}, // top left
    {121, 0}, // top right
    {89, 98}, // bottom right
    {35, 98}, // bottom left
};

// Mixer: a trough with three inlets along the top and an outlet at the
// bottom right.
constexpr QPoint mixerVertices[] = {
    {0, 10}, // body, top left
    {11, 10}, // inlet 1, foot left
    {9, 0}, // inlet 1, top left
    {69, 0}, // inlet 1, top right
    {67, 10}, // inlet 1, foot right
    {135, 10}, // inlet 2, foot left
    {133, 0}, // inlet 2, top left
    {193, 0}, // inlet 2, top right
    {191, 10}, // inlet 2, foot right
    {203, 10}, // inlet 3, foot left
    {200, 0}, // inlet 3, top left
    {235, 0}, // inlet 3, top right
    {232, 10}, // inlet 3, foot right
    {235, 10}, // body, top right
    {230, 75}, // body, bottom right
    {224, 75}, // outlet, top right
    {228, 80}, // outlet, bottom right
    {163, 80}, // outlet, bottom left
    {165, 75}, // outlet, top left
    {10, 75}, // body, bottom left
};

struct Surface {
    QSize size;
    std::span<const QPoint> vertices;
    std::optional<QLine> extraLine;
};

Surface surfaceOf(Outline surface)
{
    switch (surface) {
    case Outline::CementBunk1Image:
    case Outline::CementBunk2Image:
        return {{73, 97}, cementBunkVertices, cementBunkSeam};
    case Outline::CementBunkImage:
        return {{178, 49}, bunkerChutesVertices, troughTopEdge};
    case Outline::CementWghtImage:
    case Outline::WaterWghtImage:
        return {{85, 98}, weighHopperVertices, weighHopperSeam};
    case Outline::WaterBunkImage:
        return {{118, 55}, waterPipesVertices, funnelDivider};
    case Outline::SandImage:
    case Outline::Macadam1Image:
    case Outline::Macadam2Image:
        return {{122, 98}, binVertices, std::nullopt};
    case Outline::MixerImage:
        return {{236, 81}, mixerVertices, std::nullopt};
    }
    Q_UNREACHABLE();
}

QRgb rgbOf(Color color) { return toQColor(color).rgb(); }

void plot(QImage &image, int x, int y, QRgb color)
{
    if (image.rect().contains(x, y))
        image.setPixel(x, y, color);
}

// Pixels first to last of row y set to `color`. The window's surfaces are
// Format_RGB32, whose pixels are set a row at a time: setPixel would check
// the format and the image's sharing again at every pixel of the fill.
void fillRow(QImage &image, int y, int first, int last, QRgb color)
{
    if (first > last)
        return;
    if (image.format() != QImage::Format_RGB32) {
        for (int x = first; x <= last; ++x)
            image.setPixel(x, y, color);
        return;
    }
    auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
    std::fill(pixels + first, pixels + last + 1, 0xff000000 | color);
}

// a / b rounded down, for a positive b.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The pixel of the ideal line at step t of n, from `from` towards `to`.
// Rounding the absolute coordinate (halves upward) rather than the offset
// from the start makes a line cover the same pixels whichever end it is
// drawn from, so the pixels of an edge do not depend on which way round its
// vertex table runs.
QPoint linePixel(QPoint from, QPoint to, qint64 t, qint64 n)
{
    const auto along = [&](qint64 start, qint64 end) {
        return static_cast<int>(floorDiv(2 * (start * n + t * (end - start)) + n, 2 * n));
    };
    return {along(from.x(), to.x()), along(from.y(), to.y())};
}

qint64 stepsBetween(QPoint from, QPoint to)
{
    return std::max(std::abs(qint64{to.x()} - from.x()), std::abs(qint64{to.y()} - from.y()));
}

// The x where the polygon edge a-b crosses row y. Only called for rows the
// edge spans, so the edge is not horizontal.
double crossingX(QPoint a, QPoint b, int y)
{
    return a.x() + double(y - a.y()) * double(b.x() - a.x()) / double(b.y() - a.y());
}

// Fills the pixels whose centres lie inside the polygon, row by row. An edge
// counts for the rows from its upper end down to, but not including, its
// lower end, so a vertex is crossed once where the outline passes through it
// and twice or never where it turns back. The edges are drawn over the
// boundary afterwards.
void fillInside(QImage &image, std::span<const QPoint> vertices, QRgb fill)
{
    std::vector<double> crossings;
    for (int y = 0; y < image.height(); ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const QPoint a = vertices[i];
            const QPoint b = vertices[(i + 1) % vertices.size()];
            if (y >= std::min(a.y(), b.y()) && y < std::max(a.y(), b.y()))
                crossings.push_back(crossingX(a, b, y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int first = std::max(0, static_cast<int>(std::ceil(crossings[i])));
            const int last
                = std::min(image.width() - 1, static_cast<int>(std::floor(crossings[i + 1])));
            fillRow(image, y, first, last, fill);
        }
    }
}

} // namespace

namespace raster
{

void drawSegment(QImage &image, QPoint from, QPoint to, QRgb color)
{
    const qint64 n = stepsBetween(from, to);
    if (n == 0) {
        plot(image, from.x(), from.y(), color);
        return;
    }
    for (qint64 t = 0; t <= n; ++t) {
        const QPoint p = linePixel(from, to, t, n);
        plot(image, p.x(), p.y(), color);
    }
}

void drawLineTo(QImage &image, QPoint from, QPoint to, QRgb color)
{
    const qint64 n = stepsBetween(from, to);
    for (qint64 t = 0; t < n; ++t) {
        const QPoint p = linePixel(from, to, t, n);
        plot(image, p.x(), p.y(), color);
    }
}

void drawPolygon(QImage &image, std::span<const QPoint> vertices, QRgb fill, QRgb edge)
{
    if (vertices.empty())
        return;
    fillInside(image, vertices, fill);
    // Every edge with both its ends, the closing one from the last vertex
    // back to the first included.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        drawSegment(image, vertices[i], vertices[(i + 1) % vertices.size()], edge);
}

} // namespace raster

QSize outlineSize(Outline surface) { return surfaceOf(surface).size; }

std::span<const QPoint> outlineVertices(Outline surface) { return surfaceOf(surface).vertices; }

std::optional<QLine> outlineExtraLine(Outline surface) { return surfaceOf(surface).extraLine; }

QImage drawOutline(Outline surface)
{
    const Surface s = surfaceOf(surface);
    QImage image(s.size, QImage::Format_RGB32);
    // The button-face ground covers the whole surface, right and bottom
    // edges included.
    image.fill(rgbOf(Color::clBtnFace));
    const QRgb red = rgbOf(Color::clRed);
    raster::drawPolygon(image, s.vertices, rgbOf(Color::clBackground), red);
    if (s.extraLine)
        raster::drawLineTo(image, s.extraLine->p1(), s.extraLine->p2(), red);
    return image;
}

QString outlineName(Outline surface)
{
    switch (surface) {
    case Outline::CementBunk1Image:
        return u"CementBunk1Image"_s;
    case Outline::CementBunk2Image:
        return u"CementBunk2Image"_s;
    case Outline::CementBunkImage:
        return u"CementBunkImage"_s;
    case Outline::CementWghtImage:
        return u"CementWghtImage"_s;
    case Outline::WaterWghtImage:
        return u"WaterWghtImage"_s;
    case Outline::WaterBunkImage:
        return u"WaterBunkImage"_s;
    case Outline::SandImage:
        return u"SandImage"_s;
    case Outline::Macadam1Image:
        return u"Macadam1Image"_s;
    case Outline::Macadam2Image:
        return u"Macadam2Image"_s;
    case Outline::MixerImage:
        return u"MixerImage"_s;
    }
    Q_UNREACHABLE();
}

} // namespace rbu::console

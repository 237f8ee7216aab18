// Outlines of the plant's vessels on the mimic diagram: the cement bunkers,
// the chutes and feeder trough under them, the two weigh hoppers, the water
// pipes and funnel, the three aggregate bins and the mixer. Each one is a
// red-edged polygon filled with the desktop colour on a button-face ground,
// drawn once at start-up onto a surface of fixed size.
#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace rbu::console
{

enum class Outline {
    CementBunk1Image,
    CementBunk2Image,
    CementBunkImage,
    CementWghtImage,
    WaterWghtImage,
    WaterBunkImage,
    SandImage,
    Macadam1Image,
    Macadam2Image,
    MixerImage,
};

// The surfaces each drawing routine of the window draws, in its order.
inline constexpr std::array cementOutlines{
    Outline::CementBunk1Image,
    Outline::CementBunk2Image,
    Outline::CementBunkImage,
    Outline::CementWghtImage,
};
inline constexpr std::array waterOutlines{Outline::WaterWghtImage, Outline::WaterBunkImage};
inline constexpr std::array binOutlines{
    Outline::SandImage,
    Outline::Macadam1Image,
    Outline::Macadam2Image,
};
inline constexpr std::array mixerOutlines{Outline::MixerImage};

// Every surface, in the order the window draws them: cement group, water
// group, the aggregate bins, the mixer.
inline constexpr auto allOutlines = [] {
    std::array<Outline,
        cementOutlines.size() + waterOutlines.size() + binOutlines.size() + mixerOutlines.size()>
        all{};
    auto *next = all.begin();
    for (const auto &group :
        {std::span<const Outline>(cementOutlines), std::span<const Outline>(waterOutlines),
            std::span<const Outline>(binOutlines), std::span<const Outline>(mixerOutlines)})
        for (const Outline surface : group)
            *next++ = surface;
    return all;
}();

// The surface's width x height in pixels.
QSize outlineSize(Outline surface);

// The whole surface drawn: button-face ground, the vessel filled with the
// desktop colour and edged in red, and its extra red line if it has one.
// Format_RGB32.
QImage drawOutline(Outline surface);

// The surface's component name, "CementBunk1Image" and so on.
QString outlineName(Outline surface);

// The vessel's vertices in drawing order, in pixels of the surface. Some lie
// outside the surface on purpose (the water pipes, the open bin bottoms).
std::span<const QPoint> outlineVertices(Outline surface);

// The extra line drawn after the polygon, from p1() to p2() with p2() left
// out, or nothing for the surfaces that have none.
std::optional<QLine> outlineExtraLine(Outline surface);

// Pixel primitives the outlines are drawn with. They keep the pixel rules of
// a classic raster canvas, which the vertex tables are written for: whole
// pixels, no antialiasing, everything off the image silently dropped.
namespace raster
{

// The straight line from `from` to `to`, both ends drawn.
void drawSegment(QImage &image, QPoint from, QPoint to, QRgb color);

// MoveTo(from) then LineTo(to): the end point itself stays undrawn.
void drawLineTo(QImage &image, QPoint from, QPoint to, QRgb color);

// The polygon through `vertices`, closed back to the first: the inside
// filled with `fill`, then every edge drawn over it with `edge`.
void drawPolygon(QImage &image, std::span<const QPoint> vertices, QRgb fill, QRgb edge);

} // namespace raster

} // namespace rbu::console

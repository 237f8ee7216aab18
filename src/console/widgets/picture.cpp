/*
 * Turns a picture into the image painted on a screen with more device pixels to a logical pixel,
 * and paints it from the widget's top-left corner. scalePicture does the work: it enlarges the
 * picture by whole blocks to the whole ratio at or above the device's, then, when that ratio is
 * fractional, scales the result down smoothly to the exact size. Picture keeps one scaled copy
 * with the ratio it was made for and rebuilds it only when a paint asks for another ratio;
 * setPicture drops that copy. Mouse events pass through the widget to what lies under it.
 */
#include "widgets/picture.h"

#include <QPainter>

#include <cmath>

namespace rbu::console
{

namespace
{

// Each pixel as a factor x factor block.
QImage enlargeByBlocks(const QImage &picture, int factor)
{
    // Both formats hold one QRgb per pixel, so each scan line below can be read and written as a
    // QRgb array; the premultiplied one keeps the alpha of pictures that have it.
    const QImage source = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage blocks(source.size() * factor, source.format());
    for (int y = 0; y < blocks.height(); ++y) {
        // Integer division maps each output row and column back to its source pixel: with factor
        // 3, rows 0, 1 and 2 all read source row 0.
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y / factor));
        auto *to = reinterpret_cast<QRgb *>(blocks.scanLine(y));
        for (int x = 0; x < blocks.width(); ++x)
            to[x] = from[x / factor];
    }
    return blocks;
}

} // namespace

QImage scalePicture(const QImage &picture, qreal ratio)
{
    if (picture.isNull() || ratio <= 1.0)
        return picture;
    // The ratio rounded up to a whole number, with a small tolerance so that a ratio a hair above
    // 2 still counts as 2: 1.25 and 1.5 give 2, 2.0 gives 2.
    const auto whole = static_cast<int>(std::ceil(ratio - 1e-6));
    QImage blocks = enlargeByBlocks(picture, whole);
    if (std::abs(ratio - whole) <= 1e-6) {
        blocks.setDevicePixelRatio(ratio);
        return blocks;
    }
    // The exact device size, rounded to the nearest pixel: a picture 10 pixels wide at ratio 1.25
    // becomes 13 device pixels (12.5 rounds away from zero), drawn from a block image 20 pixels
    // wide.
    QImage scaled(static_cast<int>(std::lround(picture.width() * ratio)),
        static_cast<int>(std::lround(picture.height() * ratio)), blocks.format());
    // Cleared first so that the transparent parts of a picture with alpha stay transparent once
    // the smooth scale is drawn over them.
    scaled.fill(Qt::transparent);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(scaled.rect(), blocks);
    }
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Picture::setPicture(const QImage &picture)
{
    image = picture;
    scaled = QImage();
    scaledRatio = 0;
    update();
}

const QImage &Picture::scaledFor(qreal ratio)
{
    if (ratio <= 1.0)
        return image;
    // The cache holds one ratio only; moving between screens of different ratios rebuilds it on
    // each change.
    if (ratio != scaledRatio) {
        scaled = scalePicture(image, ratio);
        scaledRatio = ratio;
    }
    return scaled;
}

void Picture::paintEvent(QPaintEvent *)
{
    if (image.isNull())
        return;
    QPainter painter(this);
    // The device pixels one logical pixel takes where this paint goes: the
    // screen's ratio, or the ratio of the image a grab renders into.
    painter.drawImage(0, 0, scaledFor(painter.deviceTransform().m11()));
}

} // namespace rbu::console

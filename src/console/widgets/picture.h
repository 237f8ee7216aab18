// A picture control: shows its picture at the picture's own size from the
// top-left corner, neither stretched nor centred, clipped to the control.
// Without a picture it shows nothing, so the parent shows through.
//
// On a screen with more device pixels to a logical pixel the picture is not
// smoothed: at a whole ratio each of its pixels becomes a square block of
// device pixels of exactly its colour, so an outline's one-pixel edge stays a
// sharp edge one logical pixel wide. At a fractional ratio the picture is
// first enlarged that way to the next whole ratio and then scaled down
// smoothly: every line keeps an even width and only its edges soften, where
// plain block scaling would make some pixels one device pixel wide and their
// neighbours two.
#pragma once

#include <QImage>
#include <QWidget>

namespace rbu::console
{

class Picture : public QWidget
{
    Q_OBJECT

public:
    explicit Picture(QWidget *parent = nullptr);

    const QImage &picture() const { return image; }
    void setPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &scaledFor(qreal ratio);

    QImage image;
    QImage scaled; // `image` at scaledRatio device pixels to a pixel
    qreal scaledRatio = 0;
};

// `picture` for a device with `ratio` device pixels to a logical pixel, as
// the class comment says, with that ratio set on the result.
QImage scalePicture(const QImage &picture, qreal ratio);

} // namespace rbu::console

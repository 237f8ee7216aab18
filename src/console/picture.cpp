/*
 * Holds a copy of an image and paints it unscaled from the top-left corner on each repaint.
 */
#include "picture.h"

#include <QPainter>

namespace rbu::console
{

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    // Clicks go to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Picture::setPicture(const QImage &picture)
{
    image = picture;
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

} // namespace rbu::console

/*
 * Paints a rectangle, or the largest circle that fits, centred, with the pen and brush colours set
 * on it. Each setter repaints only when its value actually changes, and mouse events pass through
 * to whatever lies under the shape.
 */
#include "widgets/shape.h"

#include "drawing/colors.h"

#include <QPainter>

#include <algorithm>

namespace rbu::console
{

Shape::Shape(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void Shape::setShapeType(layout::ShapeType shapeType)
{
    if (type == shapeType)
        return;
    type = shapeType;
    update();
}

void Shape::setPenColor(Color color)
{
    if (pen == color)
        return;
    pen = color;
    update();
}

void Shape::setBrushColor(Color color)
{
    if (brush == color)
        return;
    brush = color;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(toQColor(pen));
    painter.setBrush(toQColor(brush));
    // Whole pixels: the outline's right and bottom edges lie on the last
    // column and row of the control.
    if (type == layout::ShapeType::stRectangle) {
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    // The circle's square takes the shorter side and is centred on the longer one: an 80 by 50
    // control gives a 50-pixel square at x 15, y 0.
    const int side = std::min(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    painter.drawEllipse(square.adjusted(0, 0, -1, -1));
}

} // namespace rbu::console

// A motor symbol's circle or base: a rectangle, or the largest circle that
// fits the control, centred, with a one-pixel pen and a solid brush. Shapes
// are graphic: what they do not paint shows the parent through, and they take
// no clicks of their own.
#pragma once

#include "display.h"
#include "window/layout.h"

#include <QWidget>

namespace rbu::console
{

class Shape : public QWidget
{
    Q_OBJECT

public:
    explicit Shape(QWidget *parent = nullptr);

    layout::ShapeType shapeType() const { return type; }
    Color penColor() const { return pen; }
    Color brushColor() const { return brush; }

    void setShapeType(layout::ShapeType shapeType);
    void setPenColor(Color color);
    void setBrushColor(Color color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    layout::ShapeType type = layout::ShapeType::stRectangle;
    Color pen = Color::clRed;
    Color brush = Color::clWhite;
};

} // namespace rbu::console

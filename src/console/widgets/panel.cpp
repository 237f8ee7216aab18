#include "widgets/panel.h"

#include "drawing/colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <utility>

namespace rbu::console
{

namespace
{

// The bevel's light and dark edges follow the button face, as the desktop's
// 3D elements do.
// The light and dark shades that a palette built from the face colour gives
// (QPalette(QColor)), without building the whole palette at every paint.
QColor bevelLight() { return toQColor(Color::clBtnFace).lighter(150); }
QColor bevelDark() { return toQColor(Color::clBtnFace).darker(200); }

int ringWidth(Bevel bevel, int width) { return bevel == Bevel::bvNone ? 0 : width; }

Bevel pushed(Bevel bevel) { return bevel == Bevel::bvRaised ? Bevel::bvLowered : bevel; }

} // namespace

QRect drawBevel(QPainter &painter, QRect rect, Bevel bevel, int width)
{
    if (bevel == Bevel::bvNone)
        return rect;
    const QColor topLeft = bevel == Bevel::bvRaised ? bevelLight() : bevelDark();
    const QColor bottomRight = bevel == Bevel::bvRaised ? bevelDark() : bevelLight();
    // Whole-pixel rectangles, not pen lines: on a screen with several device
    // pixels to a pixel they cover exactly the device pixels of their pixels,
    // where a pen's line would straddle its neighbours.
    for (int ring = 0; ring < width && rect.isValid(); ++ring) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
        // The dark edge takes both far corners.
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

void drawFocusMark(QPainter &painter, const QRect &rect, const QColor &color)
{
    // Whole pixels, as the bevels: no line straddles two pixels on a screen
    // with several device pixels to a pixel.
    if (!rect.isValid())
        return;
    const auto dot = [&](int x, int y) {
        if ((x - rect.left() + y - rect.top()) % 2 == 0)
            painter.fillRect(QRect(x, y, 1, 1), color);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
}

void drawCaption(
    QPainter &painter, const QRect &rect, layout::Alignment alignment, const QString &caption)
{
    // One line of the font's height, centred on the rectangle; a font taller
    // than the space between the bevels runs over them rather than losing its
    // accents.
    const int lineHeight = painter.fontMetrics().height();
    const QRect line(
        rect.left(), (rect.top() + rect.bottom() + 1 - lineHeight) / 2, rect.width(), lineHeight);
    const Qt::Alignment horizontal
        = alignment == layout::Alignment::taLeftJustify ? Qt::AlignLeft : Qt::AlignHCenter;
    const auto flags = static_cast<int>((horizontal | Qt::AlignTop).toInt())
        | static_cast<int>(Qt::TextSingleLine);
    painter.drawText(line, flags, caption);
}

Panel::Panel(QWidget *parent) : QWidget(parent)
{
    // Opaque: the panel paints every pixel, so nothing under it needs
    // repainting when it changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

template <typename T> void Panel::change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    update();
}

void Panel::setCaption(const QString &caption) { change(text, caption); }
void Panel::setCaptionShown(bool shown) { change(showCaption, shown); }
void Panel::setBevelOuter(Bevel bevel) { change(outer, bevel); }
void Panel::setBevelInner(Bevel bevel) { change(inner, bevel); }
void Panel::setBevelWidth(int bevelWidth) { change(width, bevelWidth); }
void Panel::setAlignment(layout::Alignment alignment) { change(align, alignment); }
void Panel::setColor(Color color) { change(background, color); }
void Panel::setFontColor(Color color) { change(foreground, color); }

QRect Panel::clientRect() const
{
    const int border = ringWidth(outer, width) + ringWidth(inner, width);
    return rect().adjusted(border, border, -border, -border);
}

void Panel::click()
{
    if (isEnabled())
        emit clicked();
}

void Panel::setPressedLook(bool down) { change(pushedIn, down); }

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect inside = drawBevel(painter, rect(), pushedIn ? pushed(outer) : outer, width);
    inside = drawBevel(painter, inside, pushedIn ? pushed(inner) : inner, width);
    painter.fillRect(inside, toQColor(background));
    // Under the caption, so that it hides none of it. Only the keyboard
    // gives a panel the focus (Tab), never the mouse.
    if (hasFocus())
        drawFocusMark(painter, inside, toQColor(foreground));
    if (text.isEmpty() || !showCaption)
        return;
    painter.setFont(font());
    painter.setPen(toQColor(foreground));
    drawCaption(painter, inside, align, text);
}

void Panel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed = true;
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !std::exchange(pressed, false))
        return;
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// The second press of a double-click arrives as this event instead of a
// press. It starts no click: a double-clicked command runs once, not twice.
void Panel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed = false;
}

// Space and Enter are the keyboard's click; held down, they click once.
void Panel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool plain = !event->modifiers().testAnyFlags(
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!press || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        click();
}

} // namespace rbu::console

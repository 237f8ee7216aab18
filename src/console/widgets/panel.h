// A panel drawn like a classic 3D panel: an outer and an inner bevel (raised,
// lowered or none) of a common width, an opaque background and a one-line
// caption, centred or left-justified inside the bevels. The console uses it
// for containers, readouts, name plates and command buttons: a command panel
// reports a click (left button pressed and released over it) while it is
// enabled; a disabled one gets no mouse events at all. A command panel given
// keyboard focus (Tab) is clicked by Space or Enter and shows the focus as a
// dotted rectangle just inside its bevels, under the caption.
#pragma once

#include "display.h"
#include "window/layout.h"

#include <QString>
#include <QWidget>

namespace rbu::console
{

class Panel : public QWidget
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);

    const QString &caption() const { return text; }
    // False for a container whose children cover its caption.
    bool captionShown() const { return showCaption; }
    Bevel bevelOuter() const { return outer; }
    Bevel bevelInner() const { return inner; }
    int bevelWidth() const { return width; }
    layout::Alignment alignment() const { return align; }
    Color color() const { return background; }
    Color fontColor() const { return foreground; }

    void setCaption(const QString &caption);
    void setCaptionShown(bool shown);
    void setBevelOuter(Bevel bevel);
    void setBevelInner(Bevel bevel);
    void setBevelWidth(int bevelWidth);
    void setAlignment(layout::Alignment alignment);
    void setColor(Color color);
    void setFontColor(Color color);

    // A click as the operator's: reported only while the panel is enabled.
    void click();
    // Draws the panel pushed in, as a replayed click shows it for a moment.
    void setPressedLook(bool down);
    bool pressedLook() const { return pushedIn; }

    // The panel less its bevels: where aligned children go and the caption
    // is drawn.
    QRect clientRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    template <typename T> void change(T &field, const T &value);

    QString text;
    Bevel outer = Bevel::bvRaised;
    Bevel inner = Bevel::bvNone;
    int width = 1;
    layout::Alignment align = layout::Alignment::taCenter;
    Color background = Color::clBtnFace;
    Color foreground = Color::clNavy;
    bool showCaption = true;
    bool pressed = false;
    bool pushedIn = false;
};

// Draws `width` rings of a bevel just inside `rect` and returns what lies
// inside them. Raised: light top and left, dark bottom and right; lowered the
// other way round.
QRect drawBevel(QPainter &painter, QRect rect, Bevel bevel, int width);

// Draws a dotted one-pixel rectangle along the inside of `rect`, every
// other pixel set, the corners included.
void drawFocusMark(QPainter &painter, const QRect &rect, const QColor &color);

// Draws a one-line caption across `rect`, vertically centred on it.
void drawCaption(
    QPainter &painter, const QRect &rect, layout::Alignment alignment, const QString &caption);

} // namespace rbu::console

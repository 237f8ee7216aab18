/*
 * Draws the status bar as fixed-width sunken text panels and holds their texts. The constructor
 * copies each layout panel's width, alignment and text; panelRect places the panels left to right
 * from those widths, and paintEvent fills the bar, then draws each panel's bevel and caption.
 * setPanelText repaints only the changed panel and hands the text it replaced to the accessibility
 * layer.
 */
#include "widgets/statusbar.h"

#include "access/accessibility.h"
#include "drawing/colors.h"
#include "widgets/panel.h"

#include <QPainter>

#include <utility>

using namespace Qt::StringLiterals;

namespace rbu::console
{

namespace
{
constexpr int Gap = 2; // between two panels, and above them
constexpr int TextIndent = 2; // inside the sunken edge
} // namespace

StatusBar::StatusBar(std::span<const layout::StatusPanel> layoutPanels, Color color,
    Color fontColor, QWidget *parent)
    : QStatusBar(parent), background(color), foreground(fontColor)
{
    for (const layout::StatusPanel &p : layoutPanels)
        panels.push_back({p.width, p.alignment, p.text.toString()});
    setSizeGripEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // What a screen reader calls it; the bar shows no name.
    setAccessibleName(u"Строка состояния"_s);
}

QString StatusBar::panelText(int panel) const
{
    // at() throws std::out_of_range for an index outside the panels; a negative index becomes a
    // huge size_t and throws as well.
    return panels.at(static_cast<std::size_t>(panel)).text;
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    QString &current = panels.at(static_cast<std::size_t>(panel)).text;
    if (current == text)
        return;
    // The old text is kept so the announcement can compare it with the new one; an unchanged text
    // returns above, so it announces nothing.
    const QString before = std::exchange(current, text);
    update(panelRect(panel));
    accessibility::announceStatusText(*this, panel, before);
}

QRect StatusBar::panelRect(int panel) const
{
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += panels.at(static_cast<std::size_t>(i)).width;
    const bool last = panel == panelCount() - 1;
    // Each width includes the gap after the panel. With widths 100 and 150 in a bar 400 wide,
    // panel 0 spans x 0 to 97 (width 98), and panel 1, the last, starts at 100 and stretches to
    // the right edge with width 300.
    const int right
        = last ? width() : left + panels.at(static_cast<std::size_t>(panel)).width - Gap;
    return {left, Gap, right - left, height() - Gap};
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(background));
    painter.setFont(font());
    for (int i = 0; i < panelCount(); ++i) {
        const TextPanel &p = panels.at(static_cast<std::size_t>(i));
        // A one-pixel lowered bevel, then the text is kept two pixels clear of it on either side.
        const QRect inside = drawBevel(painter, panelRect(i), Bevel::bvLowered, 1)
                                 .adjusted(TextIndent, 0, -TextIndent, 0);
        painter.setPen(toQColor(foreground));
        drawCaption(painter, inside, p.alignment, p.text);
    }
}

} // namespace rbu::console

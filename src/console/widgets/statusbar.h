// The status bar along the bottom of the window: text panels of fixed widths
// side by side, each sunken, the last one reaching the right edge whatever the
// window's width.
#pragma once

#include "display.h"
#include "window/layout.h"

#include <QStatusBar>

#include <span>
#include <vector>

namespace rbu::console
{

class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    StatusBar(std::span<const layout::StatusPanel> panels, Color color, Color fontColor,
        QWidget *parent = nullptr);

    int panelCount() const { return static_cast<int>(panels.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    // Where panel `panel` lies, its sunken edge included.
    QRect panelRect(int panel) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct TextPanel {
        int width;
        layout::Alignment alignment;
        QString text;
    };
    std::vector<TextPanel> panels;
    Color background;
    Color foreground;
};

} // namespace rbu::console

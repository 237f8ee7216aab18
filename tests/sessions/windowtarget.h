// A random session's target through the real window, offscreen: clicks are
// mouse events on the panels, double-clicks mouse events on the memos, menu
// commands clicks on the menu bar, and the ticks come from the window's timer
// handler on a clock the session moves.
#pragma once

#include "run.h"
#include "window/frmmain.h"

#include <array>
#include <memory>

namespace rbu::console
{
class Memo;
class StatusBar;
} // namespace rbu::console

namespace rbu::sessions
{

// The window with its timer stopped, on the session's clock.
class WindowTarget : public Target
{
public:
    explicit WindowTarget(const Plan &plan);

    const ConsoleCore &core() const override { return frm->core(); }
    console::TFrmMain &window() { return *frm; }
    bool shown() const { return exposed; }

    Delivery click(const QString &name) override;
    // A hidden memo is not under the mouse: nothing reaches it.
    Delivery doubleClick(const QString &name) override;
    void tick(qint64 stepMs) override;
    void shiftWall(qint64 ms) override { clock.shiftWall(ms); }
    // The memo's lines after those already taken.
    QStringList takeJournalLines() override;
    QStringList journalLines() const;
    std::optional<QString> shownAgrees() override;

private:
    std::optional<QString> componentAgrees(
        Component c, const ComponentState &want, const QWidget *widget) const;

    SessionClock clock;
    std::unique_ptr<console::TFrmMain> frm;
    std::array<QWidget *, ComponentCount> widgets{};
    console::Memo *journal = nullptr;
    console::StatusBar *status = nullptr;
    int clicksSeen = 0;
    int journalSeenUpTo = 0; // the journal's text read so far, with its line break
    bool exposed = false;
};

} // namespace rbu::sessions

// The window's restored bounds are the bounds of its frame, title bar and
// borders included, as the window manager draws them. The window starts
// maximised, and a window manager decorates a maximised window differently
// (no borders) from a restored one, so the frame a restored window gets is
// known only once the window manager has restored it. The first time the
// window manager takes the window out of the maximised state, the client
// area is fitted so that the frame lies on the restored bounds; later
// restores keep whatever the window manager and the operator made of them.
//
// A restore the program makes itself (showNormal) comes with the geometry the
// program wants and ends the watch. Without a window manager, or on the
// offscreen platform, only the program restores the window, so nothing is
// ever fitted there: the client area keeps the restored bounds it was given.
#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace rbu::console
{

class RestoredFrame : public QObject
{
    Q_OBJECT

public:
    // Watches the window; owned by it.
    RestoredFrame(QWidget &watchedWindow, QRect frameBounds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { AwaitingFirstRestore, Fitting, Done };

    void scheduleFit();
    void fit();

    QWidget &window;
    const QRect bounds;
    Phase phase = Phase::AwaitingFirstRestore;
    bool fitScheduled = false;
    int requests = 0;
};

} // namespace rbu::console

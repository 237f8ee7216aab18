#include "window/restoredframe.h"

#include <QEvent>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace rbu::console
{

namespace
{

// A window manager that will not give the window the size asked for answers
// every request with the size it chose; the fitting gives up after a few.
constexpr int MaxRequests = 4;

} // namespace

RestoredFrame::RestoredFrame(QWidget &watchedWindow, QRect frameBounds)
    : QObject(&watchedWindow), window(watchedWindow), bounds(frameBounds)
{
    window.installEventFilter(this);
}

bool RestoredFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window || phase == Phase::Done)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange: {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool normal = !(window.windowState()
            & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        const bool restored = (change->oldState() & Qt::WindowMaximized) && normal;
        // A restore the program made itself (showNormal) comes with the
        // geometry the program wants; a window maximised or minimised again
        // before its fit ended is the window manager's or the operator's.
        const bool programRestored = restored && !event->spontaneous();
        const bool leftBeforeFitted = phase == Phase::Fitting && !normal;
        if (programRestored || leftBeforeFitted) {
            phase = Phase::Done;
        } else if (phase == Phase::AwaitingFirstRestore && restored) {
            phase = Phase::Fitting;
            scheduleFit();
        }
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        if (phase == Phase::Fitting)
            scheduleFit();
        break;
    default:
        break;
    }
    return false;
}

// The window manager's restore comes as a state change, a move and a resize,
// in an order of its own choosing, and the frame margins change with them:
// the fit runs once they have all been handled.
void RestoredFrame::scheduleFit()
{
    if (fitScheduled)
        return;
    fitScheduled = true;
    QTimer::singleShot(0, this, [this] {
        fitScheduled = false;
        fit();
    });
}

void RestoredFrame::fit()
{
    if (phase != Phase::Fitting)
        return;
    // Only a window the window manager has restored is fitted: it is shown,
    // so it has its native window.
    const QMargins margins = window.windowHandle()->frameMargins();
    const QRect client = bounds.marginsRemoved(margins);
    if (margins.isNull() || window.geometry() == client || requests == MaxRequests) {
        phase = Phase::Done;
        return;
    }
    ++requests;
    // Each answer of the window manager moves or resizes the window, which
    // brings the frame margins up to date and checks the fit again.
    window.setGeometry(client);
}

} // namespace rbu::console

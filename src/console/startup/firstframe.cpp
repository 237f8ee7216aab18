#include "startup/firstframe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace rbu::console
{

namespace
{

// The whole window is painted in one pass and flushed right after it: the
// first paint of the top-level widget is over once the event loop runs again.
class FirstFrameWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, this, [this] {
                std::fputs("first frame\n", stdout);
                std::fflush(stdout);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen = false;
};

} // namespace

void reportFirstFrameIfAsked(QWidget &window)
{
    if (qEnvironmentVariableIsSet("RBU_REPORT_FIRST_FRAME"))
        window.installEventFilter(new FirstFrameWatch(&window));
}

} // namespace rbu::console

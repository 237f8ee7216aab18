// The console's main window, FrmMain: a thin view over the console core. It
// builds its components from the layout table, forwards every click, double-
// click, menu command and timer tick to the core's handler of that name, and
// then shows what the core's display state says changed, and nothing else.
// The plant's rules, texts and timing all live in the core.
#pragma once

#include "console.h"
#include "drawing/outlines.h"
#include "events.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QTimer;

namespace rbu::console
{

class Memo;
class StatusBar;

// Reads the wall clock and a monotonic clock at the start of a tick. The
// window takes it as an argument so that tests can run it on a clock of their
// own.
using Clock = std::function<ClockReading()>;
// The local date and time, and the milliseconds since the clock was made.
Clock systemClock();

class TFrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFrmMain(Clock clock = systemClock(), QWidget *parent = nullptr,
        const QLocale &locale = QLocale::system());

    const ConsoleCore &core() const { return console; }
    // The locale of the texts the console writes (QWidget's own is Qt's).
    const QLocale &textLocale() const { return consoleLocale; }

    // Clicks a command panel or menu item by name as the operator would:
    // nothing happens if it is disabled or hidden. For scripted screenshots
    // and replays.
    bool click(QStringView name);
    // Double-clicks an information memo by name; nothing happens if it is
    // hidden.
    bool doubleClick(QStringView name);

    // An instructor's start condition or event (`set FIELD VALUE`): the
    // field set and shown at once. False, and nothing changes, for a field
    // that may not be set or a value out of its bounds.
    bool set(QStringView field, int value);

    // While a script plays, presses from the operator's side that do not
    // come as mouse or key events (a screen reader's action, a remote
    // client) are held off too; the script's own clicks go through click().
    void holdOperatorInput(bool held) { operatorHeld = held; }
    bool operatorInputHeld() const { return operatorHeld; }
    // A press of a command panel from outside the window, by the client
    // `origin` names ("Modbus client 127.0.0.1:40312"): the click that
    // click() makes, or nothing, and false, while the panel is inactive
    // (told by pressRefusedFrom) or the operator's input is held off.
    bool pressFrom(QStringView name, const QString &origin);

    // A notice of the console's own in the status bar's first panel, which
    // the plant leaves empty; an empty text takes it away.
    void showNotice(const QString &text);

    // Holds the window's own one-second tick (a replay plays its script's
    // ticks in its place) or lets it run again.
    void holdTicks(bool held);
    bool ticksHeld() const;

signals:
    // Every click and double-click the console takes, before its handler
    // runs; every tick with the clocks it read, before the tick runs; every
    // batch of journal lines, once the journal shows them.
    void clickDelivered(const QString &name);
    void doubleClickDelivered(const QString &name);
    void ticking(const rbu::ClockReading &reading);
    // Every field an instructor sets, before it is set.
    void fieldSet(const QString &field, int value);
    void journalShown(const QStringList &lines);
    // A press from outside that will be delivered, just before its click.
    void pressedFrom(const QString &name, const QString &origin);
    // A press from outside of a panel that takes no click now: nothing
    // happens, as for the mouse's click on it.
    void pressRefusedFrom(const QString &name, const QString &origin);
    // A click of the mouse on a command panel that takes no click now: the
    // panel never hears of it, and nothing happens.
    void clickRefused(const QString &name);
    // Every tick, click and double-click once the window shows all it
    // changed: what is read then is never half an event.
    void changesShown();
    // Every tick of the window's own timer once it is shown (not those a
    // replay plays through TimerTimer).
    void ownTickShown();

public slots:
    // One tick of the process timer.
    void TimerTimer();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose(QCloseEvent *event);
    void SetCementImage();
    void SetWaterImage();
    void SetSandImage();
    void SetMixerImage();
    void showOutlines(std::span<const Outline> surfaces);
    void showOutline(Outline surface);

    void findComponents();
    void bindEvents();
    void deliver(Handler handler);
    void deliverClick(Handler handler, const QString &name);
    void deliverDoubleClick(Handler handler, const QString &name);

    void showChanges();
    void showAll();
    void showComponent(Component component);
    void showJournal();

    Clock readClock;
    QLocale consoleLocale;
    ConsoleCore console;
    // The widget of every component of the core's, by Component.
    std::array<QWidget *, ComponentCount> componentWidgets{};
    StatusBar *statusPanels = nullptr;
    Memo *journal = nullptr;
    QTimer *timer = nullptr;
    bool closing = false;
    bool operatorHeld = false;
    bool scripted = false; // a press under way comes from click() or doubleClick()
    QPointer<QObject> pressedWhileDisabled; // the inactive panel the mouse went down on
    std::vector<QImage> shownOutlines; // each distinct outline once, shared by the pictures
};

} // namespace rbu::console

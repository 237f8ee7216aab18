// What the console needs from the machine before its window opens: a display,
// threads for Qt's drawing, a standard output that takes what is written to
// it. A machine that cannot give them ends the program with one plain line
// and a non-zero status instead of an abort, a core dump or a window that
// waits forever.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <thread>

class QCommandLineParser;

namespace rbu::console
{

// At exit: if something written to standard output (help, version) did not
// arrive, says so and ends with status 3.
void checkOutputAtExit();

// A pipe whose reader has gone fails the write (EPIPE) instead of ending the
// program: the journal or recording that went there is a file that cannot be
// written, as on a full disk.
void ignoreBrokenPipes();

// New threads get stacks of a size that fits a tight limit on address space,
// so that such a limit still leaves room for the threads Qt draws with.
void useSmallThreadStacks();

// What QCommandLineParser would say of `arguments` (the program name first),
// found before the application object exists: Qt's own window-system
// arguments (-platform, -display, ...) are let through. None when they parse.
std::optional<QString> optionErrorOf(QCommandLineParser &parser, const QStringList &arguments);

// While it lives, a display that cannot be opened ends the program with one
// line saying what was tried and how to go on, and status 1; if the options
// were wrong too, their error is reported instead, as it would have been with
// a display. Qt's own notes of the attempt are held back, and passed on once
// the display is open.
class DisplayTrap
{
public:
    explicit DisplayTrap(std::optional<QString> optionError);
    ~DisplayTrap();
    DisplayTrap(const DisplayTrap &) = delete;
    DisplayTrap &operator=(const DisplayTrap &) = delete;
};

// Checks that the threads Qt draws with can be started, all at once; if they
// cannot, says so and returns false: the program ends with status 1. Qt's
// drawing would wait for ever on work handed to a thread that never started.
bool requireDrawingThreads();

// Work done on a thread of its own while start-up goes on, waited for at
// wait() or at the end of the scope. Each such work prepares what Qt would
// otherwise do on the way to the first frame; with no work (null) or no thread
// to spare, nothing is done and Qt does it itself when it first needs it.
class WorkAside
{
public:
    explicit WorkAside(void (*work)());
    void wait();

private:
    std::jthread thread;
};

// Whether the window system's accessibility bridge looks for screen readers
// on the desktop's session bus: on X11 and Wayland. Needs the application
// object.
bool bridgeUsesSessionBus();

// The console looks for screen readers on a session bus that runs already,
// and never has one started for it: with no bus address in the environment
// and no bus at its standard place ($XDG_RUNTIME_DIR/bus), the bus library
// would start one (dbus-launch) that outlives the console and writes under
// the home folder. Then the address is set to one that connects nowhere.
// Before the application object.
void connectOnlyToARunningBus();

// Connects to the session bus, Qt's one shared connection, which the bridge
// then takes as it is. Qt connects when the first widget asks whether anyone
// listens, and the bus library may start a program to find the bus (an X
// session without its address in the environment): done aside, the window is
// built meanwhile.
void connectSessionBus();

} // namespace rbu::console

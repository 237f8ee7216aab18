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
// cannot, says so and ends the program with status 1. Qt's drawing would wait
// for ever on work handed to a thread that never started.
void requireDrawingThreads();

// Connects to the desktop's session bus on a thread of its own, where the
// window system's accessibility bridge will look for screen readers: Qt
// connects when the first widget asks whether anyone listens, and the bus
// library may start a program to find the bus (an X session without its
// address in the environment). The window is built meanwhile. Made after the
// application object, and only on the window systems whose bridge uses the
// bus (X11, Wayland): elsewhere nothing would connect to it. The connection
// is Qt's shared one, which the bridge then takes as it is.
class SessionBusConnector
{
public:
    SessionBusConnector();
    ~SessionBusConnector();
    SessionBusConnector(const SessionBusConnector &) = delete;
    SessionBusConnector &operator=(const SessionBusConnector &) = delete;

private:
    std::thread connector;
};

} // namespace rbu::console

// The lines of a recording of the console window, as the window writes them
// and rbu-sim reads them back: where and how the console started, and a tick
// at the two clock readings the window took for it.
//
//     startat 2026-12-15T08:00:00.125+03:00 ru_RU
//     tickat 2026-12-15T08:00:01.128+03:00 1003
//
// The wall reading is the local date and time with its offset from UTC, so a
// clock set back or forward and a change of daylight saving time replay
// exactly, wherever the recording is replayed. The monotonic reading counts
// milliseconds since the console started.
//
// A recording is written one whole line at a time; a crash or a power cut can
// leave its last line cut short. A cut line is one that lacks its newline at
// the end of the input or holds a NUL byte (blocks a file system had allotted
// but not yet written); in a script that begins with `startat` such a line ends
// the replay. Lines after it mean something else went wrong: the file was
// damaged in its middle, and the replay is refused. Only the newline tells a whole line from a cut
// one: `tickat ... 1003` cut to `tickat ... 10` would still read as a tick.
#pragma once

#include "console.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <variant>

namespace rbu::sim
{

struct StartAtCommand {
    QDateTime start; // local, or at its offset from UTC
    QLocale locale;
};

// "startat TIME LOCALE", the command word included.
QString startAtLine(const QDateTime &localStart, const QLocale &locale);
// The argument of `startat`: TIME [LOCALE], TIME as --start takes it or with
// its offset from UTC, as a tick's wall reading.
std::variant<StartAtCommand, QString> parseStartAtArgument(QStringView argument);

// An offset from UTC as a recording writes it: "+03:00", "-05:30", with
// ":SS" where the zone's offset has seconds.
QString utcOffsetText(int seconds);

// "tickat WALL MONOTONIC", the command word included.
QString tickAtLine(const ClockReading &reading);

// A tick's two readings, and the wall reading again as the reports keep it:
// the instant and the offset from UTC of the local time it showed.
struct TickAt {
    ClockReading reading;
    qint64 utcMs = 0;
    int offsetSeconds = 0;
};

// The argument of `tickat` as UTF-8, or why it is not one. The one reading of
// the two clocks: a month's recording has millions of them, so it reads the
// characters in place, without Qt's date types.
std::variant<TickAt, QString> parseTickAtArgument(std::string_view argument);
std::variant<TickAt, QString> parseTickAtArgument(QStringView argument);

// A whole line that is a `tickat` in plain ASCII, as the window writes it:
// its readings or why they are none. None for any other line, which is read
// as text (it gives the same answer there).
std::optional<std::variant<TickAt, QString>> readTickAtLine(std::string_view line);

// A line that a crash cut short: see above. `atEnd`: nothing followed it, not
// even its newline.
bool isCutLine(std::string_view raw, bool atEnd);

} // namespace rbu::sim

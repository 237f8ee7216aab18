// rbu-sim: replays a scenario of operator actions and clock steps on the
// console's logic, without a window, and prints the journal as it grows.
#include "options.h"
#include "scenario.h"
#include "version.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace
{

constexpr int BadUsage = 2;

const char *const Usage
    = R"(Usage: rbu-sim [--start YYYY-MM-DDTHH:MM:SS[.zzz]] [--locale NAME] [SCRIPT]
       rbu-sim --help | --version

Replays a scenario on the batching plant console without a window: operator
clicks, clock steps and reads of the console's state. The console starts as
the window does (manual mode, bunker 1 full and selected) before the first
command. Every journal line, every answer to `get` and every runner note goes
to standard output, in the order they happen.

Options:
  SCRIPT          file of commands; without it, standard input is read
  --start TIME    simulated local date and time at which the console starts
                  (default: now), e.g. 2026-12-15T08:00:00 or ...T08:00:00.250
  --locale NAME   locale for journal stamps, the status bar time and the
                  decimal separator of readouts, e.g. ru_RU or en_US
                  (default: the user's locale)
  --help          print this text and exit
  --version       print the version and exit

Commands (one a line; blanks around a command are ignored; empty lines and
lines starting with # are skipped):
  click NAME      click a command panel, a cement bunker level readout
                  (CmntBunk1LavelPanel, CmntBunk2LavelPanel) or a menu item
                  (RecipeItemMenu, ParamItemMenu, ReportItemMenu,
                  ExitItemMenu). A disabled or hidden panel does not take the
                  click: "# not delivered: NAME" is printed. ExitItemMenu ends
                  the run; nothing after it is read.
  dblclick NAME   double-click a shown information memo (RecipeMemo,
                  ParamMemo, ReportMemo); on a hidden one it is not delivered.
  tick [N]        N times (default 1): the clock moves on 1000 ms, then the
                  process timer ticks once.
  advance MS      the clock moves on MS milliseconds, without a tick.
  get EXPR        print "EXPR = VALUE". EXPR is a field of the plant state
                  (AutoRegim, CmntBunkNo, MotorM2On, MotorM3On, MixerBoltTimed,
                  SandBoltOpen, Macadam1BoltOpen, Macadam2BoltOpen,
                  WghtTrnsprtOn, TrnsprtOn, TrnsprtStopPending, Channel,
                  BatchCount; Dosing[i], Unloading[i], Unloaded[i],
                  DoseReady[i], PlumpCount[i], Weight[i] with i 1..4;
                  CmntLavel[i] with i 1..2), a component property NAME.PROP
                  (Enabled, BevelInner, Visible, Caption, Color, Font.Color,
                  Top, Height, Brush.Color), StatusBar.Panels[K].Text (K 0..5)
                  or MemoJournal.Lines.Count.
  startat TIME [LOCALE]
                  only as the first command: the console starts at TIME (as
                  --start takes it) in LOCALE, in place of --start and
                  --locale. It makes the script a recording (see below).
  tickat WALL MONO
                  one tick at two exact clock readings: WALL, the local date
                  and time with its offset from UTC (YYYY-MM-DDTHH:MM:SS.zzz
                  +HH:MM), for journal stamps and the status bar; MONO, the
                  milliseconds since the start on the monotonic clock, never
                  less than before, for the five-second deadlines. Later
                  ticks and advances go on from both readings.
  N and MS are decimal digits only, 0 to 2147483647.

Recordings: rbu-console records a session at the window as a script that
begins with startat and ticks with tickat; `rbu-sim FILE` replays it. In a
script that begins with startat, a last line without its newline, or a line
holding a NUL byte, was cut off by a crash: the run stops before it and
prints "# line N was cut off before its end: the replay stops before it".

Values: true/false; integers; weights in their shortest decimal form with a
point (110); texts in double quotes, with \" and \\ inside; colours and
bevels by name (clLime, bvRaised).

Errors: an unknown command or name, a malformed number or a bad option stops
the run with "rbu-sim: line N: WHAT" (or "rbu-sim: WHAT") on standard error
and exit status 2. Output already written stays written.

Example:
  printf 'click CementStartPanel\ntick 11\nget Weight[1]\n' |
    rbu-sim --start 2026-12-15T08:00:00 --locale ru_RU
)";

struct Options {
    QDateTime start = QDateTime::currentDateTime();
    QLocale locale = QLocale::system();
    std::optional<QString> script;
};

[[noreturn]] void fail(const QString &what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "rbu-sim: %s\n", what.toUtf8().constData());
    std::exit(BadUsage);
}

using rbu::sim::parseLocale;
using rbu::sim::parseStart;

Options parseOptions(const QStringList &args)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        auto valueOf = [&](const QString &option) -> QString {
            if (arg.startsWith(option + u'='))
                return arg.sliced(option.size() + 1);
            if (i + 1 >= args.size())
                fail(option + u" needs a value"_s);
            return args.at(++i);
        };
        if (arg == u"--help" || arg == u"-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (arg == u"--version") {
            std::printf("rbu-sim %s\n", rbu::version);
            std::exit(0);
        } else if (arg == u"--start" || arg.startsWith(u"--start=")) {
            const QString value = valueOf(u"--start"_s);
            const auto start = parseStart(value);
            if (const auto *why = std::get_if<QString>(&start))
                fail(u"bad --start value: "_s + value + *why);
            options.start = std::get<QDateTime>(start);
        } else if (arg == u"--locale" || arg.startsWith(u"--locale=")) {
            const QString value = valueOf(u"--locale"_s);
            const auto locale = parseLocale(value);
            if (!locale)
                fail(u"bad --locale value: "_s + value + u" names no locale"_s);
            options.locale = *locale;
        } else if (arg.startsWith(u'-') && arg != u"-") {
            fail(u"unknown option: "_s + arg);
        } else if (options.script) {
            fail(u"more than one script: "_s + arg);
        } else if (arg != u"-") {
            options.script = arg;
        }
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const Options options = parseOptions(args);

    std::ifstream file;
    if (options.script) {
        file.open(options.script->toLocal8Bit().toStdString());
        if (!file)
            fail(u"cannot read script: "_s + *options.script);
    }
    std::istream &in = options.script ? static_cast<std::istream &>(file) : std::cin;

    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    rbu::sim::ScenarioRunner runner(options.start, options.locale, stdout);
    if (const auto error = runner.run(in)) {
        std::fprintf(
            stderr, "rbu-sim: line %lld: %s\n", error->line, error->what.toUtf8().constData());
        return BadUsage;
    }
    return 0;
}

// rbu-sim: replays a scenario of operator actions and clock steps on the
// console's logic, without a window, and prints the journal as it grows.
#include "options.h"
#include "scenario.h"
#include "scriptfile.h"
#include "scriptreader.h"
#include "version.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QLocale>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace
{

// Status for a bad option, a bad argument or a bad script line. SystemFault is for reading,
// writing or memory, as the usage text promises.
constexpr int BadUsage = 2;
constexpr int SystemFault = 3; // reading, writing or memory failed

// Printed whole by --help, with status 0. The statuses and signal behaviour it promises are
// carried out by fail, failWriting, runScript and endBySignal.
const char *const Usage
    = R"(Usage: rbu-sim [--start YYYY-MM-DDTHH:MM:SS[.zzz]] [--locale NAME] [--] [SCRIPT]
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
  --              end of the options: what follows is the script's file name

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
  set FIELD VALUE an instructor's start condition (before the first tick) or
                  event (between ticks): FIELD is CmntLavel[1] or
                  CmntLavel[2], the cement bunker's level in pixels of its
                  bar, VALUE 1 to 79; the bar and readout show it at once.
                  Another field or a value out of bounds is an error.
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
                  --start takes it, or with its offset from UTC as WALL of
                  tickat) in LOCALE, in place of --start and --locale. With
                  its offset, tick and advance keep that offset, as after a
                  tickat. It makes the script a recording (see below).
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
Such a line with more lines after it is damage, not a crash: the run stops
with "rbu-sim: line N: cut off or holding a NUL byte, with more lines after
it: the recording is damaged" and status 2.

Values: true/false; integers; weights in their shortest decimal form with a
point (110); texts in double quotes, with \" and \\ inside; colours and
bevels by name (clLime, bvRaised).

Errors: an unknown command or name, a malformed number, a line longer than
1048576 bytes or a bad option stops the run with "rbu-sim: line N: WHAT" (or
"rbu-sim: WHAT") on standard error and exit status 2. A script that cannot be
read, output that cannot be written (a full disk, a closed output, a pipe
whose reader has gone) and memory that runs out stop it with "rbu-sim: WHAT"
and exit status 3. Output already written stays written.

Signals: on SIGINT, SIGTERM or SIGHUP the run stops between two commands (or
two ticks), writes out every line it has produced and ends by that signal.

Example:
  printf 'click CementStartPanel\ntick 11\nget Weight[1]\n' |
    rbu-sim --start 2026-12-15T08:00:00 --locale ru_RU
)";

struct Options {
    // These defaults are taken when Options is built, before any argument is read, and --start and
    // --locale replace them.
    QDateTime start = QDateTime::currentDateTime();
    QLocale locale = QLocale::system();
    // Empty means standard input: either no script argument, or a lone "-" given before "--".
    std::optional<QByteArray> script; // the file name as given, in the file system's bytes
};

void report(const QString &what)
{
    // Every message goes to standard error, in UTF-8, under the program's name.
    std::fprintf(stderr, "rbu-sim: %s\n", what.toUtf8().constData());
}

[[noreturn]] void fail(const QString &what)
{
    // Standard output is flushed first, so where both streams go to one terminal, the lines
    // already produced come before the error message.
    std::fflush(stdout);
    report(what);
    std::exit(BadUsage);
}

[[noreturn]] void failWriting(int error)
{
    // Takes the errno that the caller captured when the write failed, so later calls cannot change
    // the reason given.
    report(u"cannot write the output: "_s + QString::fromLocal8Bit(std::strerror(error)));
    std::exit(SystemFault);
}

// Writes a text that ends the program, and makes sure it arrived.
[[noreturn]] void answer(const QByteArray &text)
{
    // A short write and a failed flush both mean the text did not arrive, and errno from the
    // failing call says why.
    if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout)
            != std::size_t(text.size())
        || std::fflush(stdout) != 0)
        failWriting(errno);
    std::exit(0);
}

using rbu::sim::parseLocale;
using rbu::sim::parseStart;

Options parseOptions(const QByteArrayList &args)
{
    Options options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &raw = args.at(i);
        const QString arg = QString::fromLocal8Bit(raw);
        // Takes the value after "=" in the same argument, or else from the next argument, which it
        // consumes by advancing i. For example, "--locale=ru_RU" and "--locale ru_RU" give the
        // same value. A missing next argument is a usage error.
        auto valueOf = [&](const QString &option) -> QString {
            if (arg.startsWith(option + u'='))
                return arg.sliced(option.size() + 1);
            if (i + 1 >= args.size())
                fail(option + u" needs a value"_s);
            return QString::fromLocal8Bit(args.at(++i));
        };
        // After "--", every argument is a script name, even "-" or one starting with "-". Before
        // it, a lone "-" means standard input and sets nothing, so "- FILE" is taken as FILE
        // alone, while two file names fail.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            if (options.script)
                fail(u"more than one script: "_s + rbu::sim::printableName(raw));
            if (arg != u"-" || optionsEnded)
                options.script = raw;
        } else if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"--help" || arg == u"-h") {
            // Help and version exit at once, so arguments after them are never checked. "--help
            // --bogus" prints the help, but "--bogus --help" fails first.
            answer(Usage);
        } else if (arg == u"--version") {
            answer(QByteArray("rbu-sim ") + rbu::version + '\n');
        } else if (arg == u"--start" || arg.startsWith(u"--start=")) {
            const QString value = valueOf(u"--start"_s);
            const auto start = parseStart(value);
            // parseStart returns either the time or a reason, and the reason is appended to the
            // message as it stands.
            if (const auto *why = std::get_if<QString>(&start))
                fail(u"bad --start value: "_s + value + *why);
            options.start = std::get<QDateTime>(start);
        } else if (arg == u"--locale" || arg.startsWith(u"--locale=")) {
            const QString value = valueOf(u"--locale"_s);
            const auto locale = parseLocale(value);
            if (!locale)
                fail(u"bad --locale value: "_s + value + u" names no locale"_s);
            options.locale = *locale;
        } else {
            // Any other argument starting with "-" is refused, including any short form except -h.
            fail(u"unknown option: "_s + arg);
        }
    }
    return options;
}

// The script named on the command line, opened for reading; a name that
// cannot be opened, or names a directory, is a bad argument.
rbu::sim::ScriptFile openScript(const std::optional<QByteArray> &name)
{
    // Both ways of opening give either the file or an errno, which becomes the message text below.
    auto opened = name ? rbu::sim::ScriptFile::open(*name) : rbu::sim::ScriptFile::standardInput();
    if (auto *file = std::get_if<rbu::sim::ScriptFile>(&opened))
        return std::move(*file);
    const QString why = QString::fromLocal8Bit(std::strerror(std::get<int>(opened)));
    // Failing to read standard input is a fault of the system (status 3). A named file that cannot
    // be opened is a bad argument, reported through fail with status 2.
    if (!name) {
        report(u"cannot read standard input: "_s + why);
        std::exit(SystemFault);
    }
    fail(u"cannot read script "_s + rbu::sim::printableName(*name) + u": "_s + why);
}

// The word to stop: set by SIGINT, SIGTERM and SIGHUP, and a pipe that a
// reader waiting for input watches, so that the wait ends too.
volatile std::sig_atomic_t stopSignal = 0;
// Stays {-1, -1} when no pipe could be made. The handler writes to index 1, and the reader watches
// index 0.
std::array<int, 2> wakePipe{-1, -1};

extern "C" void askToStop(int signal)
{
    // The write below may change errno while the code it interrupted is still reading errno, so
    // errno is saved and restored.
    const int savedErrno = errno;
    stopSignal = signal;
    // The result is ignored. With no pipe, the write fails on -1, and because the pipe is
    // non-blocking, a full pipe cannot stall the handler.
    [[maybe_unused]] const auto ignored = ::write(wakePipe[1], "!", 1);
    errno = savedErrno;
}

void stopOnSignals()
{
    // Non-blocking, so the handler can never block. If the pipe cannot be made, stopSignal alone
    // carries the request to stop.
    if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe = {-1, -1};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {
        };
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) // as under nohup: stays ignored
            continue;
        struct sigaction action {
        };
        action.sa_handler = askToStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // a write under way finishes
        ::sigaction(signal, &action, nullptr);
    }
}

// Ends the process the way the signal would have, had nobody caught it.
[[noreturn]] void endBySignal(int signal)
{
    // The default action is restored and the signal unblocked in case the inherited mask blocks
    // it. The process then dies by it, so the parent sees a death by signal.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Reached only if raise returned. The shell's form of the status is used instead: SIGINT, 2,
    // gives 130.
    std::_Exit(128 + signal);
}

int runScript(const Options &options, bool inputClosed)
{
    using Kind = rbu::sim::ScenarioError::Kind;
    // Standard input that was already closed at start is refused up front, with EBADF's text and
    // status 3.
    if (!options.script && inputClosed) {
        report(u"cannot read standard input: "_s + QString::fromLocal8Bit(std::strerror(EBADF)));
        return SystemFault;
    }
    rbu::sim::ScriptFile script = openScript(options.script);
    rbu::sim::FileScriptReader reader(script, wakePipe[0]);

    // A static buffer stays valid after runScript returns, when exit still flushes stdout through
    // it. setvbuf is called before the first write to stdout, as setvbuf requires.
    static std::array<char, 1 << 16> outputBuffer;
    std::setvbuf(stdout, outputBuffer.data(), _IOFBF, outputBuffer.size());

    rbu::sim::ScenarioRunner runner(options.start, options.locale, stdout);
    // The runner is given the flag that askToStop sets, so a signal ends the run between commands
    // or ticks.
    runner.stopWhen(&stopSignal);
    const auto error = runner.run(reader);
    if (!error)
        return 0;
    // Each kind of failure maps to its status: script errors give 2, input and output failures
    // give 3, and an interruption ends the process by the signal itself.
    switch (error->kind) {
    case Kind::Script:
        report(u"line %1: %2"_s.arg(error->line).arg(error->what));
        return BadUsage;
    case Kind::Input:
        report((options.script ? u"cannot read script "_s + rbu::sim::printableName(*options.script)
                               : u"cannot read standard input"_s)
            + u": "_s + error->what);
        return SystemFault;
    case Kind::Output:
        report(u"cannot write the output: "_s + error->what);
        return SystemFault;
    case Kind::Interrupted:
        endBySignal(stopSignal);
    }
    // Reached only for a kind outside those listed, since endBySignal never returns.
    return SystemFault;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        // A closed standard output ends the run at once with status 3, before any option is read,
        // so even --help fails then.
        const rbu::sim::ClosedStreams closed = rbu::sim::holdClosedStreams();
        if (closed.output)
            failWriting(EBADF);
        QByteArrayList args;
        // Arguments are kept as raw bytes. Options are decoded one at a time, and the script name
        // stays in the file system's bytes.
        for (int i = 1; i < argc; ++i)
            args.append(QByteArray(argv[i]));
        const Options options = parseOptions(args);
        // Handlers are installed only after the options parse, so a signal during parsing acts as
        // it would by default.
        stopOnSignals();
        return runScript(options, closed.input);
    } catch (const std::bad_alloc &) {
        // Running out of memory anywhere in the run ends it with status 3 and a message, rather
        // than with an abort.
        report(u"out of memory"_s);
        return SystemFault;
    } catch (const std::exception &e) {
        // Nothing here throws by design; a library that does ends the run as
        // a fault of the system, reported, rather than as an abort.
        report(u"internal error: "_s + QString::fromLocal8Bit(e.what()));
        return SystemFault;
    }
}

// rbu-sim and rbu-console on a broken machine and in hostile hands: a full
// disk, closed descriptors, a directory for a script, a runaway line, limits
// on memory and threads, signals, no display; the console's session files under
// closed pipes, FIFOs, full disks and damaged scripts. Each fault gives one plain
// message and a non-zero status, or the output, window or picture a user
// expects; none is taken for success.
// Over 500 lines: the faults of both programs and of the console's session
// files stand in tables side by side, each row a shell line with its message
// and status, run by the same few helpers.
#include "ownlines.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int BadUsage = 2;
constexpr int SystemFault = 3;

struct Run {
    QByteArray out;
    QByteArray err;
    int status = -1; // -1: ended by a signal
    int signal = 0;
};

Run finish(QProcess &process)
{
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {process.readAllStandardOutput(), "timed out"_ba, -1, 0};
    }
    const bool crashed = process.exitStatus() == QProcess::CrashExit;
    return {process.readAllStandardOutput(), process.readAllStandardError(),
        crashed ? -1 : process.exitCode(), crashed ? process.exitCode() : 0};
}

// A shell line, with $SIM and $CONSOLE naming the programs and $DIR a scratch
// directory of its own.
Run shell(const QString &line, const QString &dir, const QStringList &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SIM"_s, QStringLiteral(RBU_SIM));
    env.insert(u"CONSOLE"_s, QStringLiteral(RBU_CONSOLE));
    env.insert(u"DIR"_s, dir);
    for (const QString &setting : environment) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            env.remove(setting);
        else
            env.insert(setting.first(equals), setting.sliced(equals + 1));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.start(u"/bin/sh"_s, {u"-c"_s, line});
    process.closeWriteChannel();
    return finish(process);
}

QByteArray lineOf(qsizetype bytes) { return "get "_ba + QByteArray(bytes - 4, 'x'); }

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void simulator_data();
    void simulator();
    void longestLine_data();
    void longestLine();
    void signalKeepsOutput_data();
    void signalKeepsOutput();
    void signalWhileWaitingForInput();
    void console_data();
    void console();
    void session_data();
    void session();
    void threadLimit();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFaults::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestFaults::simulator_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray full = "rbu-sim: cannot write the output: No space left on device\n";
    QTest::newRow("a full disk") << u"printf 'get Weight[1]\\n' | $SIM >/dev/full"_s << SystemFault
                                 << QByteArray() << full;
    QTest::newRow("a full disk, a week of output")
        << u"printf 'click StartingPanel\\ntick 604800\\n' | $SIM >/dev/full"_s << SystemFault
        << QByteArray() << full;
    QTest::newRow("help to a full disk")
        << u"$SIM --help >/dev/full"_s << SystemFault << QByteArray() << full;
    QTest::newRow("version to a full disk")
        << u"$SIM --version >/dev/full"_s << SystemFault << QByteArray() << full;
    QTest::newRow("standard output closed")
        << u"printf 'get Weight[1]\\n' | $SIM >&-"_s << SystemFault << QByteArray()
        << "rbu-sim: cannot write the output: Bad file descriptor\n"_ba;
    QTest::newRow("the reader of the pipe gone, SIGPIPE ignored")
        << u"i=0; while [ $i -lt 20000 ]; do echo 'get Weight[1]'; i=$((i+1)); done > in.rbu; "
           "trap '' PIPE; $SIM in.rbu | head -c 1 >/dev/null; exit 0"_s
        << 0 << QByteArray() << "rbu-sim: cannot write the output: Broken pipe\n"_ba;
    QTest::newRow("a directory as the script")
        << u"$SIM ."_s << BadUsage << QByteArray()
        << "rbu-sim: cannot read script .: Is a directory\n"_ba;
    QTest::newRow("a directory on standard input")
        << u"$SIM < ."_s << SystemFault << QByteArray()
        << "rbu-sim: cannot read standard input: Is a directory\n"_ba;
    QTest::newRow("a script that fails to read")
        << u"$SIM /proc/self/mem"_s << SystemFault << QByteArray()
        << "rbu-sim: cannot read script /proc/self/mem: Input/output error\n"_ba;
    QTest::newRow("standard input closed")
        << u"$SIM <&-"_s << SystemFault << QByteArray()
        << "rbu-sim: cannot read standard input: Bad file descriptor\n"_ba;
    QTest::newRow("a terminal escape in the script")
        << u"printf 'click \\033]0;TITLE\\007\\n' | $SIM"_s << BadUsage << QByteArray()
        << "rbu-sim: line 1: unknown name: \\x1b]0;TITLE\\x07\n"_ba;
    QTest::newRow("a long name, cut")
        << u"printf 'get %0200d\\n' 7 | $SIM"_s << BadUsage << QByteArray()
        << "rbu-sim: line 1: unknown name: " + QByteArray(80, '0') + "\u2026\n"_ba;
    QTest::newRow("-- ends the options")
        << u"printf 'get Weight[1]\\n' > ./-script.rbu; $SIM -- -script.rbu"_s << 0
        << "Weight[1] = 0\n"_ba << QByteArray();
    QTest::newRow("a file name that is not UTF-8")
        << u"printf 'get Weight[2]\\n' > \"$(printf 'script-\\377.rbu')\"; "
           "$SIM \"$(printf 'script-\\377.rbu')\""_s
        << 0 << "Weight[2] = 0\n"_ba << QByteArray();
    QTest::newRow("a missing file whose name is not UTF-8")
        << u"$SIM \"$(printf 'none-\\377\\033.rbu')\""_s << BadUsage << QByteArray()
        << "rbu-sim: cannot read script none-\\xff\\x1b.rbu: No such file or directory\n"_ba;
    QTest::newRow("a line too long to read, under a memory limit")
        << u"ulimit -v 300000; { echo 'get Weight[1]'; head -c 200000000 /dev/zero | tr '\\0' x; "
           "echo; echo 'get Weight[2]'; } 2>/dev/null | $SIM"_s
        << BadUsage << "Weight[1] = 0\n"_ba
        << "rbu-sim: line 2: longer than 1048576 bytes\n"_ba;
}

void TestFaults::simulator()
{
    QFETCH(QString, line);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Run run = shell(line, dir->path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

void TestFaults::longestLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("1048576 bytes are read") << lineOf(
        1048576) << "rbu-sim: line 2: unknown name: " + QByteArray(80, 'x') + "\u2026\n"_ba;
    QTest::newRow("1048577 bytes are not")
        << lineOf(1048577) << "rbu-sim: line 2: longer than 1048576 bytes\n"_ba;
    QTest::newRow("nor is a last line without its line end")
        << lineOf(1048577).chopped(1) + "yy"
        << "rbu-sim: line 2: longer than 1048576 bytes\n"_ba;
}

void TestFaults::longestLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, err);

    QFile script(dir->filePath(u"long.rbu"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("get Weight[1]\n" + line + (line.endsWith("yy") ? "" : "\nget Weight[2]\n"));
    script.close();
    const Run run = shell(u"$SIM long.rbu"_s, dir->path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, "Weight[1] = 0\n"_ba);
    QCOMPARE(run.status, BadUsage);
}

void TestFaults::signalKeepsOutput_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A long run stopped mid-way: what it produced reaches the file, in whole
// lines, and the run ends by the signal.
void TestFaults::signalKeepsOutput()
{
    QFETCH(int, signal);

    const QString script = dir->filePath(u"long.rbu"_s);
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("click StartingPanel\ntick 100000000\n");
    file.close();
    QProcess sim;
    sim.setStandardOutputFile(dir->filePath(u"out.txt"_s));
    sim.start(
        QStringLiteral(RBU_SIM), {u"--start=2026-12-15T08:00:00"_s, u"--locale=ru_RU"_s, script});
    QVERIFY(sim.waitForStarted());
    QTest::qWait(1000); // the bunker runs empty within the first thousand ticks
    QCOMPARE(sim.state(), QProcess::Running);
    ::kill(pid_t(sim.processId()), signal);
    const Run run = finish(sim);
    QCOMPARE(run.status, -1);
    QCOMPARE(run.signal, signal);
    QFile out(dir->filePath(u"out.txt"_s));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray journal = out.readAll();
    QVERIFY(journal.endsWith('\n'));
    QVERIFY2(journal.contains("НЕТ ЦЕМЕНТА"), journal.right(300).constData());
    QCOMPARE(journal.count('\n'), 61);
}

// Waiting for the next line of a script typed by hand, the run still stops.
void TestFaults::signalWhileWaitingForInput()
{
    QProcess sim;
    sim.start(QStringLiteral(RBU_SIM), {u"--start=2026-12-15T08:00:00"_s});
    QVERIFY(sim.waitForStarted());
    sim.write("get Weight[3]\n");
    QVERIFY(sim.waitForBytesWritten());
    QTest::qWait(300);
    ::kill(pid_t(sim.processId()), SIGINT);
    const Run run = finish(sim);
    QCOMPARE(run.signal, SIGINT);
    QCOMPARE(run.out, "Weight[3] = 0\n"_ba);
}

void TestFaults::console_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("errStart");
    QTest::addColumn<QString>("picture"); // a file that must, or (with !) must not, exist

    const QStringList noDisplay{u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s};
    const QByteArray tellsNoDisplay = "rbu-console: no usable display (tried the default window "
                                      "system with DISPLAY not set); run the console on a virtual "
                                      "display (xvfb-run -a rbu-console) or replay a scenario "
                                      "without a window (rbu-sim --help)\n";
    QTest::newRow("no display") << u"$CONSOLE"_s << noDisplay << 1 << tellsNoDisplay << QString();
    QTest::newRow("a display that is not there")
        << u"$CONSOLE"_s << QStringList{u"QT_QPA_PLATFORM"_s, u"DISPLAY=:219"_s} << 1
        << "rbu-console: no usable display (tried the default window system with DISPLAY "
           "\":219\")"_ba
        << QString();
    QTest::newRow("no display, a wrong option")
        << u"$CONSOLE --bogus"_s << noDisplay << 1 << "rbu-console: Unknown option 'bogus'.\n"_ba
        << QString();
    QTest::newRow("no display, an option without its value")
        << u"$CONSOLE --screenshot"_s << noDisplay << 1
        << "rbu-console: Missing value after '--screenshot'.\n"_ba << QString();
    QTest::newRow("no display, Qt's own option let through")
        << u"$CONSOLE -style Fusion"_s << noDisplay << 1 << tellsNoDisplay << QString();
    QTest::newRow("no display, help")
        << u"$CONSOLE --help >/dev/null"_s << noDisplay << 0 << QByteArray() << QString();
    QTest::newRow("help to a full disk")
        << u"$CONSOLE --help >/dev/full"_s << noDisplay << SystemFault
        << "rbu-console: cannot write the output: No space left on device\n"_ba << QString();
    QTest::newRow("version to a full disk")
        << u"$CONSOLE --version >/dev/full"_s << noDisplay << SystemFault
        << "rbu-console: cannot write the output: No space left on device\n"_ba << QString();
    QTest::newRow("a picture and a click on Выход")
        << u"$CONSOLE --screenshot s.png --after-ticks 3 --click ExitItemMenu"_s
        << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << BadUsage
        << "rbu-console: --click ExitItemMenu would close the window before the picture is "
           "taken\n"_ba
        << u"!s.png"_s;
    QTest::newRow("a picture under a tight memory limit")
        << u"ulimit -v 250000; $CONSOLE --screenshot s.png --after-ticks 1"_s
        << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << 0 << QByteArray() << u"s.png"_s;
    QTest::newRow("a real window under a tight memory limit")
        << u"xvfb-run -a -s '-screen 0 1280x800x24' sh -c "
           "'ulimit -v 250000; exec \"$CONSOLE\" --screenshot s.png --after-ticks 1'"_s
        << QStringList{u"QT_QPA_PLATFORM"_s, u"DBUS_SESSION_BUS_ADDRESS=disabled:"_s} << 0
        << QByteArray() << u"s.png"_s;
    QTest::newRow("a picture that cannot be written")
        << u"$CONSOLE --screenshot no/such/folder/s.png --after-ticks 0"_s
        << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << 1
        << "rbu-console: cannot write no/such/folder/s.png"_ba << QString();
}

void TestFaults::console()
{
    QFETCH(QString, line);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QByteArray, errStart);
    QFETCH(QString, picture);

    const Run run = shell(line, dir->path(), environment);
    QCOMPARE(run.status, status);
    if (!errStart.isEmpty()) {
        // Qt's own start-up notes (a missing runtime directory) may come first.
        const qsizetype at = run.err.indexOf(errStart);
        QVERIFY2(at >= 0, run.err.constData());
        QVERIFY2(run.err.indexOf("rbu-console:", at + 1) < 0, run.err.constData()); // one line
    }
    if (picture.startsWith(u'!'))
        QVERIFY(!QFile::exists(dir->filePath(picture.sliced(1))));
    else if (!picture.isEmpty())
        QVERIFY(QFileInfo(dir->filePath(picture)).size() > 0);
}

// The recording, the journal copy and the replay against hostile input and a
// broken machine. Each row is a shell line whose standard output tells what
// became of the files and statuses; of standard error only the program's own
// lines count (Qt's notes of the platform are left aside), matched whole.
void TestFaults::session_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err"); // a regular expression for the rbu- lines

    const QStringList offscreen{u"QT_QPA_PLATFORM=offscreen"_s};
    // A real display, with no session bus and no runtime folder of the
    // desktop's; HOME and XDG_RUNTIME_DIR in the scratch folder.
    const QStringList bare{u"QT_QPA_PLATFORM"_s, u"DBUS_SESSION_BUS_ADDRESS"_s};
    const QString onDisplay
        = u"mkdir -m 700 home run; export HOME=\"$DIR/home\" XDG_RUNTIME_DIR=\"$DIR/run\"; "
          "xvfb-run -a -s '-screen 0 1280x800x24' sh -c '%1'"_s;
    const int repeats = qEnvironmentVariableIsSet("RBU_TEST_LONG") ? 200 : 10;

    // R1: a refusal at start is a plain exit, however often, with the bus
    // and font threads of start-up about: each of three refusals, repeated.
    QTest::newRow("R1 refusals, repeated on a real display") << u"touch x; echo jump > bad.rbu; "_s
            + onDisplay.arg(
                u"for args in --record-overwrite \"--record x --journal x\" "
                "\"--replay bad.rbu --speed 0\"; do i=0; while [ $i -lt %1 ]; do "
                "\"$CONSOLE\" $args >/dev/null 2>&1; s=$?; [ $s = 2 ] || echo status $s; "
                "i=$((i+1)); done; done; echo done"_s.arg(repeats))
                                                             << bare << "done\n"_ba << QString();
    QTest::newRow("R1 a refusal under a session bus")
        << u"dbus-run-session -- xvfb-run -a -s '-screen 0 1280x800x24' \"$CONSOLE\" --replay "
           "none.rbu; echo status $?"_s
        << QStringList{u"QT_QPA_PLATFORM"_s} << "status 2\n"_ba
        << u"rbu-console: cannot read script none.rbu: No such file or directory"_s;

    // R2: a reader that goes away is a write fault, reported at exit.
    QTest::newRow("R2 the recording's reader gone")
        << u"{ \"$CONSOLE\" --screenshot s.png --click StartingPanel --after-ticks 3 "
           "--record-overwrite --record /dev/stdout; echo $? > status; } | head -c 1 >/dev/null; "
           "cat status"_s
        << offscreen << "3\n"_ba
        << u"rbu-console: the recording /dev/stdout is missing its last \\d+ bytes: Broken pipe"_s;

    // R4, R5: the script read by rbu-sim's reader, under a memory limit.
    QTest::newRow("R4 a few bytes that ask for millions of ticks")
        << u"printf 'tick 3000000\\n' > b.rbu; ulimit -v 250000; \"$CONSOLE\" --replay b.rbu "
           "--speed max --screenshot s.png --after-ticks 0; echo $?"_s
        << offscreen << "0\n"_ba << QString();
    QTest::newRow("R5 a line too long, under a memory limit")
        << u"ulimit -v 250000; head -c 300000000 /dev/zero | tr '\\0' x | \"$CONSOLE\" "
           "--replay /dev/stdin; echo $?"_s
        << offscreen << "2\n"_ba << u"rbu-console: line 1: longer than 1048576 bytes"_s;

    // R6, R7: one file in any spelling.
    QTest::newRow("R6 a new file, and the same with ./")
        << u"\"$CONSOLE\" --record new1.rbu --journal ./new1.rbu; echo $?; ls"_s << offscreen
        << "2\n"_ba << u"rbu-console: --record and --journal name the same file: new1.rbu"_s;
    QTest::newRow("R6 a link to a file yet to be made")
        << u"ln -s new2.rbu dl; \"$CONSOLE\" --record new2.rbu --journal dl; echo $?; ls"_s
        << offscreen << "2\ndl\n"_ba
        << u"rbu-console: --record and --journal name the same file: new2.rbu"_s;
    QTest::newRow("R7 the journal into the script replayed")
        << u"printf 'tick\\n' > rec.rbu; \"$CONSOLE\" --replay rec.rbu --journal \"$DIR/rec.rbu\" "
           "--speed max; echo $?; cat rec.rbu"_s
        << offscreen << "2\ntick\n"_ba
        << u"rbu-console: --journal and --replay name the same file: .*/rec\\.rbu"_s;

    // R8: a file that stays full until the end (a file size limit stands
    // for the full disk) is reported, and ends on a whole line.
    QTest::newRow("R8 a recording full until exit")
        << u"c=; for i in 1 2 3 4 5 6 7 8 9 10; do c=\"$c --click StartingPanel --click "
           "StopPanel\"; done; trap '' XFSZ; (ulimit -f 1; exec \"$CONSOLE\" --screenshot "
           "/dev/null --after-ticks 1 $c --record r.rbu); echo $?; tail -c 1 r.rbu | od -An -c; "
           "\"$SIM\" r.rbu >/dev/null; echo $?"_s
        << offscreen << "3\n  \\n\n0\n"_ba
        << u"rbu-console: the recording r\\.rbu is missing its last \\d+ bytes: File too large"_s;
    QTest::newRow("R8 a journal run starts on a line of its own")
        << u"printf '00:00:00: \\320\\222\\320' > j.txt; \"$CONSOLE\" --screenshot s.png "
           "--after-ticks 0 --journal j.txt; echo $?; sed -n 2p j.txt | grep -c '^# Пуск консоли: "
           "'; "
           "head -c 14 j.txt | od -An -c | tr -s ' '"_s
        << offscreen << "0\n1\n 0 0 : 0 0 : 0 0 : 320 222 320 \\n\n"_ba << QString();

    // R9: names as their bytes.
    QTest::newRow("R9 a name that is not UTF-8 is not another file's")
        << u"printf 'precious\\n' > \"$(printf 'q\\357\\277\\275.rbu')\"; \"$CONSOLE\" "
           "--screenshot s.png --after-ticks 1 --record \"$(printf 'q\\376.rbu')\" "
           "--record-overwrite; echo $?; cat \"$(printf 'q\\357\\277\\275.rbu')\"; "
           "head -c 2 \"$(printf 'q\\376.rbu')\"; echo; rm ./q*.rbu"_s
        << offscreen << "0\nprecious\n# \n"_ba << QString();
    QTest::newRow("R9 a script whose name is not UTF-8")
        << u"printf 'tick\\n' > \"$(printf 'z\\377.rbu')\"; \"$CONSOLE\" --replay "
           "\"$(printf 'z\\377.rbu')\" --speed max --screenshot s.png --after-ticks 0; echo $?; "
           "\"$CONSOLE\" --replay \"$(printf 'none\\377.rbu')\"; echo $?; rm ./z*.rbu"_s
        << offscreen << "0\n2\n"_ba
        << u"rbu-console: cannot read script none\\\\xff\\.rbu: No such file or directory"_s;

    // R10: a wait of more than 2^32 ms is not cut to a few.
    QTest::newRow("R10 a tick fifty days after the one before")
        << u"printf 'tickat 2026-12-15T08:00:01.000+03:00 1000\\n"
           "tickat 2027-02-03T17:02:48.296+03:00 4294968296\\n' > long.rbu; "
           "timeout 3 \"$CONSOLE\" --replay long.rbu --screenshot s.png --after-ticks 1; "
           "echo $?; test -e s.png || echo waits"_s
        << offscreen << "124\nwaits\n"_ba << QString();

    // R11: the start with its offset from UTC, replayed where the local
    // clock skips that time.
    QTest::newRow("R11 a recording made where the start exists, replayed where not")
        << u"printf 'startat 2026-03-29T02:30:00.000+03:00 ru_RU\\nclick CementStartPanel\\n"
           "tickat 2026-03-29T02:30:01.003+03:00 1003\\n' | TZ=Europe/Berlin \"$SIM\"; echo $?"_s
        << QStringList() << "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n0\n"_ba << QString();
    QTest::newRow("R11 a new recording's start carries its offset")
        << u"TZ=Asia/Kolkata \"$CONSOLE\" --record r.rbu --screenshot s.png --after-ticks 1; "
           "grep -c '^startat [0-9-]*T[0-9:.]*+05:30 ' r.rbu; "
           "TZ=America/New_York \"$SIM\" r.rbu; echo $?"_s
        << offscreen << "1\n0\n"_ba << QString();

    // R12: a FIFO never holds the start up without a word.
    QTest::newRow("R12 a journal FIFO that no one reads")
        << u"mkfifo p; timeout 20 \"$CONSOLE\" --journal p; echo $?"_s << offscreen << "2\n"_ba
        << u"rbu-console: cannot write the journal to p: it is a FIFO that no process reads"_s;
    QTest::newRow("R12 a recording FIFO that no one reads")
        << u"mkfifo p; timeout 20 \"$CONSOLE\" --record p --record-overwrite; echo $?"_s
        << offscreen << "2\n"_ba
        << u"rbu-console: cannot record to p: it is a FIFO that no process reads"_s;
    QTest::newRow("R12 a script FIFO, written a moment later")
        << u"mkfifo p; (sleep 1; printf 'tick\\n' > p) & timeout 20 \"$CONSOLE\" --replay p "
           "--speed max --screenshot s.png --after-ticks 0; echo $?"_s
        << offscreen << "0\n"_ba
        << u"rbu-console: waiting for a process to write the script to p"_s;

    // R13: without the session options nothing is written, nothing started.
    QTest::newRow("R13 no bus started, nothing written")
        << onDisplay.arg(u"\"$CONSOLE\" --screenshot shot.png --after-ticks 1; echo $?"_s)
            + u"; ls -A home run"_s
        << bare << "0\nhome:\n\nrun:\n"_ba << QString();

    // R14: a damaged middle is not a crash's cut tail.
    const QString damaged = u"printf 'startat 2026-12-15T08:00:00.000+03:00 ru_RU\\n"
                            "click CementStartPanel\\ntickat 2026-12-15T08:00:01.000+03:00 1000\\n"
                            "\\0\\0\\0\\ntickat 2026-12-15T08:00:02.000+03:00 2000\\n' > d.rbu; "_s;
    const QString damagedLine = u": line 4: cut off or holding a NUL byte, with more lines after "
                                "it: the recording is damaged"_s;
    QTest::newRow("R14 rbu-sim on a NUL line in the middle")
        << damaged + u"\"$SIM\" d.rbu; echo $?"_s << QStringList()
        << "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n2\n"_ba << u"rbu-sim"_s + damagedLine;
    QTest::newRow("R14 the replay of a NUL line in the middle")
        << damaged + u"\"$CONSOLE\" --replay d.rbu; echo $?"_s << offscreen << "2\n"_ba
        << u"rbu-console"_s + damagedLine;

    // R15: --click without a picture clicks.
    QTest::newRow("R15 clicks without a picture")
        << u"\"$CONSOLE\" --journal j.txt --record r.rbu --click StartingPanel "
           "--click ExitItemMenu; echo $?; grep -c 'ОБЩИЙ ПУСК' j.txt; grep -c '^click ' r.rbu"_s
        << offscreen << "0\n1\n2\n"_ba << QString();
}

void TestFaults::session()
{
    QFETCH(QString, line);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);

    const Run run = shell(line, dir->path(), environment);
    const QString ownErr = rbu::test::programsOwnLines(run.err);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(ownErr).hasMatch(),
        qPrintable(ownErr));
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, 0);
}

// With room for three processes, the window cannot have the threads Qt draws
// with: a plain message within seconds, not a window that waits for ever.
void TestFaults::threadLimit()
{
    if (::geteuid() != 0)
        QSKIP("the limit on processes binds another user only; needs root to become one");
    QVERIFY(QFile::setPermissions(dir->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther));
    const Run run = shell(u"exec prlimit --nproc=3 setpriv --reuid=nobody --regid=nogroup "
                          "--clear-groups env HOME=\"$DIR\" $CONSOLE --screenshot s.png"_s,
        dir->path(), {u"QT_QPA_PLATFORM=offscreen"_s, u"XDG_RUNTIME_DIR"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("rbu-console: cannot start the threads the window draws with"),
        run.err.constData());
    QVERIFY(!QFile::exists(dir->filePath(u"s.png"_s)));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"

// One recording, one answer: rbu-sim, the window's --replay and rbu-report
// read a script through the same reader, so a file damaged in its middle, cut
// by a crash or holding a bad line gets the same words from all three, with
// each program's status (rbu-report's 1 for a recording it could not read to
// its end, where the other two stop with 2).
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// The outcome of one program run: its exit status and everything it printed.
struct Run {
    // Left at -1 when the program crashed, was killed or ran past the time limit; otherwise it
    // holds the exit code.
    int status = -1;
    QString output; // standard output and error, as they came
};

// Starts `program` in `folder` and waits up to 60 seconds for it to end. A program still running
// then is killed and comes back as status -1 with "timed out".
Run run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window's program start with no display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, folder);
    // Moscow time is +03:00, the offset written in every wall reading here, so the programs' local
    // time agrees with the scripts.
    env.insert(u"TZ"_s, u"Europe/Moscow"_s);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    // Output and error are merged because rbu-sim writes its messages on output and the other two
    // write theirs on error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        return {-1, u"timed out"_s};
    }
    // A crash gives -1, so it can never match an expected status of 0, 1 or 2.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAll())};
}

// Every row's script opens with this line.
const QByteArray Start = "startat 2026-12-15T08:00:00.000+03:00 ru_RU\n";
const QByteArray Click = "click CementStartPanel\n";
// Builds a tick at `second` seconds after 08:00:00, with equal wall and monotonic readings:
// tickAt(2) gives "tickat 2026-12-15T08:00:02.000+03:00 2000". The single digit keeps the time
// well formed only for 0 to 9.
QByteArray tickAt(int second)
{
    return "tickat 2026-12-15T08:00:0" + QByteArray::number(second) + ".000+03:00 "
        + QByteArray::number(second * 1000) + '\n';
}

} // namespace

class TestRecordingReaders : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the script's bytes, the message expected after each program's prefix, and the
    // status expected from rbu-sim, the window and rbu-report.
    void oneAnswer_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message"); // after the program's name (and the file's)
        QTest::addColumn<int>("simStatus");
        QTest::addColumn<int>("consoleStatus");
        QTest::addColumn<int>("reportStatus");

        QTest::newRow("damaged in its middle")
            << Start + Click + tickAt(1) + QByteArray(4, '\0') + '\n' + tickAt(2)
            << u"line 4: cut off or holding a NUL byte, with more lines after it: the recording "
               "is damaged"_s
            << 2 << 2 << 1;
        // The last line has no newline, so it reads as cut by a crash: the replay stops before it
        // and all three programs end with 0.
        QTest::newRow("its last line cut by a crash")
            << Start + Click + tickAt(1) + "tickat 2026-12-15T08:00:02.000+03:00 20"
            << u"line 4 was cut off before its end: the replay stops before it"_s << 0 << 0 << 0;
        // The NULs come last here with no line after them, so they count as a cut tail rather than
        // damage.
        QTest::newRow("blocks never written at its end")
            << Start + Click + tickAt(1) + QByteArray(9, '\0') + '\n'
            << u"line 4 was cut off before its end: the replay stops before it"_s << 0 << 0 << 0;
        QTest::newRow("an unknown command")
            << Start + Click + "frobnicate\n" + tickAt(1)
            << u"line 3: unknown command: frobnicate"_s << 2 << 2 << 1;
        // tickAt(2) records 2000 ms and the next line says 1500, which gives "1500 after 2000".
        QTest::newRow("a monotonic clock that goes back")
            << Start + Click + tickAt(2) + "tickat 2026-12-15T08:00:03.000+03:00 1500\n"
            << u"line 4: the monotonic clock went back: 1500 after 2000"_s << 2 << 2 << 1;
        QTest::newRow("a wall reading without its offset")
            << Start + "tickat 2026-12-15T08:00:01.000 1000\n"
            << u"line 2: bad wall clock reading: 2026-12-15T08:00:01.000 (expected "
               "YYYY-MM-DDTHH:MM:SS.zzz+HH:MM and milliseconds since the start)"_s
            << 2 << 2 << 1;
        QTest::newRow("a line of two megabytes")
            << Start + Click + "# " + QByteArray(2 << 20, 'x') + '\n' + tickAt(1)
            << u"line 3: longer than 1048576 bytes"_s << 2 << 2 << 1;
        QTest::newRow("whole") << Start + Click + tickAt(1) + tickAt(2) << QString() << 0 << 0 << 0;
    }

    void oneAnswer()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        QFETCH(int, simStatus);
        QFETCH(int, consoleStatus);
        QFETCH(int, reportStatus);
        // Each row gets a fresh folder, and all three programs run in it, so the relative name
        // d.rbu finds the file.
        QTemporaryDir dir;
        QFile file(dir.filePath(u"d.rbu"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
        file.close();

        const Run sim = run(QStringLiteral(RBU_SIM), {u"d.rbu"_s}, dir.path());
        const Run console = run(QStringLiteral(RBU_CONSOLE),
            {u"--replay"_s, u"d.rbu"_s, u"--speed"_s, u"max"_s, u"--screenshot"_s, u"s.png"_s,
                u"--after-ticks"_s, u"0"_s},
            dir.path());
        const Run report = run(
            QStringLiteral(RBU_REPORT), {u"--report"_s, u"consumption"_s, u"d.rbu"_s}, dir.path());
        QCOMPARE(sim.status, simStatus);
        QCOMPARE(console.status, consoleStatus);
        QCOMPARE(report.status, reportStatus);
        // An empty message marks a whole recording, so no program may print any of its error
        // prefixes.
        if (message.isEmpty()) {
            QVERIFY2(!sim.output.contains(u"line "_s), qPrintable(sim.output));
            QVERIFY2(!console.output.contains(u"rbu-console:"_s), qPrintable(console.output));
            QVERIFY2(!report.output.contains(u"rbu-report:"_s), qPrintable(report.output));
            return;
        }
        // rbu-sim notes a cut among its output, the others on standard error.
        const QString simSays = simStatus == 0 ? u"# "_s + message : u"rbu-sim: "_s + message;
        // The message must end a line, so any text trailing it fails the check.
        QVERIFY2(sim.output.contains(simSays + u'\n'), qPrintable(sim.output));
        QVERIFY2(console.output.contains(u"rbu-console: "_s + message + u'\n'),
            qPrintable(console.output));
        // rbu-report puts the file's name between its own name and the message.
        QVERIFY2(report.output.contains(u"rbu-report: d.rbu: "_s + message + u'\n'),
            qPrintable(report.output));
    }
};

QTEST_GUILESS_MAIN(TestRecordingReaders)
#include "tst_recordingreaders.moc"

// rbu-sim as a person replaying a scenario uses it: a script on standard input
// or in a file, the journal and the answers on standard output, errors on
// standard error with the line that caused them.
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// The result of one sim run: both output streams as raw bytes and an exit status that stays -1
// when the program did not start or did not exit normally, so every status comparison fails in
// those cases.
struct Run {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Starts the sim with the given arguments, writes the whole script to its standard input and waits
// for it to end. An empty timeZone keeps the inherited environment; otherwise TZ is set in a copy
// of the system environment, so the same script can run as if the machine were in another zone.
Run runSim(const QStringList &args, const QByteArray &script, const QString &timeZone = {})
{
    QProcess sim;
    if (!timeZone.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, timeZone);
        sim.setProcessEnvironment(env);
    }
    // RBU_SIM supplies the program to run; QStringLiteral needs it to be a string literal.
    sim.start(QStringLiteral(RBU_SIM), args);
    // The default Run, with status -1, makes the caller's status check report a sim that could not
    // start.
    if (!sim.waitForStarted())
        return {};
    sim.write(script);
    // Closing the channel gives the sim the end of its input after the script, so a script with no
    // exit still ends the run; the recording rows also rely on it to see a last line that has no
    // newline.
    sim.closeWriteChannel();
    // Waits sixty seconds at most.
    sim.waitForFinished(60000);
    // A crash gives -1 rather than whatever exitCode holds.
    return {sim.readAllStandardOutput(), sim.readAllStandardError(),
        sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1};
}

// Reads a file from the RBU_SIM_DATA directory; a file that cannot be opened stops the whole test
// program with qFatal instead of failing one row.
QByteArray readData(const QString &name)
{
    QFile file(QStringLiteral(RBU_SIM_DATA) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read test data %s", qPrintable(name));
    return file.readAll();
}

// The arguments most rows share: a fixed start time and the ru_RU locale, so stamps, dates and
// decimal commas do not depend on the machine running the test.
const QStringList Russian{u"--start"_s, u"2026-12-15T08:00:00"_s, u"--locale"_s, u"ru_RU"_s};

} // namespace

class TestRbuSim : public QObject
{
    Q_OBJECT

private slots:
    void scripts_data();
    void scripts();
    void errors_data();
    void errors();
    void instructorSettings_data();
    void instructorSettings();
    void recordings_data();
    void recordings();
    void scriptFromFile();
    void helpAndVersion();
    void daylightSavingChange();
};

void TestRbuSim::scripts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");

    // One click and eleven ticks: the load line and Weight[1] both show 110. The click's line is
    // stamped 00:00:00, while the load and stop lines carry the time after the eleventh tick.
    QTest::newRow("a manual cement dose")
        << Russian << "click CementStartPanel\ntick 11\nget Weight[1]\n"_ba
        << "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"
           "08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)\n"
           "08:00:11: Откл. терминал ЦЕМЕНТ (руч.режим)\n"
           "Weight[1] = 110\n"_ba;

    // One answer line per get: captions quoted with their padding, a bevel and a colour by name,
    // booleans as true and false, numbers bare. The single tick first fills the status bar, whose
    // time reads one second after the start.
    QTest::newRow("value forms")
        << Russian
        << "tick\nget CementWeightPanel.Caption\nget CmntBunk1LavelPanel.Caption\n"
           "get CementStartPanel.BevelInner\nget CementTaraPanel.Enabled\n"
           "get MotorM4Shape.Brush.Color\nget CmntLavel[2]\nget Channel\n"
           "get StatusBar.Panels[4].Text\nget StatusBar.Panels[5].Text\n"
           "get CementCmpnt2Panel.Top\nget MemoJournal.Lines.Count\n"_ba
        << "CementWeightPanel.Caption = \"   0,0 кГ\"\n"
           "CmntBunk1LavelPanel.Caption = \"100,0 %\"\n"
           "CementStartPanel.BevelInner = bvRaised\n"
           "CementTaraPanel.Enabled = false\n"
           "MotorM4Shape.Brush.Color = clLime\n"
           "CmntLavel[2] = 5\n"
           "Channel = 0\n"
           "StatusBar.Panels[4].Text = \"  Сегодня :15.12.26\"\n"
           "StatusBar.Panels[5].Text = \"  Время :08:00:01\"\n"
           "CementCmpnt2Panel.Top = 74\n"
           "MemoJournal.Lines.Count = 0\n"_ba;

    // The same data pair is read again in scriptFromFile, there given as a file argument.
    QTest::newRow("the first batch and the empty bunker")
        << Russian << readData(u"firstbatch.rbu"_s) << readData(u"firstbatch.out"_s);

    // A comment line with spaces before it and a blank line are skipped. Each click that no
    // command takes writes a not delivered line instead of failing the run. The menu click between
    // the two double-clicks writes no such line, yet the memo stays hidden, so the second
    // double-click is not delivered either.
    QTest::newRow("clicks that are not delivered")
        << Russian
        << "  # comment\n\nclick CementTaraPanel\nclick StopCyclePanel\ndblclick RecipeMemo\n"
           "click RecipeItemMenu\ndblclick RecipeMemo\nget RecipeMemo.Visible\n"_ba
        << "# not delivered: CementTaraPanel\n"
           "# not delivered: StopCyclePanel\n"
           "# not delivered: RecipeMemo\n"
           "RecipeMemo.Visible = false\n"_ba;

    // The exit command ends the run with status 0 and no output; the line after it is never
    // parsed, so its text is no error.
    QTest::newRow("exit ends the run")
        << Russian << "click ExitItemMenu\nthis line is never read\n"_ba << QByteArray();

    // advance moves the clock by an hour, 3600000 ms, without running the timer; the tick after it
    // adds its second, so the status time reads 09:00:01.
    QTest::newRow("advance moves the clock without a tick")
        << Russian << "advance 3600000\ntick\nget StatusBar.Panels[5].Text\n"_ba
        << "StatusBar.Panels[5].Text = \"  Время :09:00:01\"\n"_ba;

    // Options also take the --option=value form. With en_US the stamps are twelve-hour with AM and
    // PM, and the caption has a decimal point; sixteen ticks load 160.
    QTest::newRow("US stamps and separators")
        << QStringList{u"--start=2026-12-15T13:00:00"_s, u"--locale=en_US"_s}
        << "click WaterStartPanel\ntick 16\nget WaterWeightPanel.Caption\n"_ba
        << "12:00:00 AM: Вкл.терминал ВОДА/ДОБАВКИ (руч.режим)\n"
           "1:00:16 PM: Загружено 160кГ ВОДЫ + ДОБАВКИ (руч.режим)\n"
           "1:00:16 PM: Откл. терминал ВОДА/ДОБАВКИ. (ручн.режим)\n"
           "WaterWeightPanel.Caption = \" 160.0 кГ\"\n"_ba;
}

// Standard error is compared first, so a failing row shows the sim's own message rather than a
// difference in the output.
void TestRbuSim::scripts()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);

    const Run run = runSim(args, script);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
}

// Rows where the sim stops with status 2: the out column holds what was written before the failing
// line, the err column the one message naming that line.
void TestRbuSim::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");

    QTest::newRow("unknown command, output before it stays")
        << Russian << "click CementStartPanel\n\nstart everything\ntick\n"_ba
        << "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"_ba
        << "rbu-sim: line 3: unknown command: start\n"_ba;
    QTest::newRow("unknown component") << Russian << "click CementPanel\n"_ba << QByteArray()
                                       << "rbu-sim: line 1: unknown name: CementPanel\n"_ba;
    // An index out of range reads as an unknown name, with the same message as a name that does
    // not exist.
    QTest::newRow("unknown value") << Russian << "get Weight[5]\n"_ba << QByteArray()
                                   << "rbu-sim: line 1: unknown name: Weight[5]\n"_ba;
    // A property the component does not carry is an unknown name too, reported with the whole
    // expression.
    QTest::newRow("property a component does not have")
        << Russian << "get RegimPanel.Enabled\n"_ba << QByteArray()
        << "rbu-sim: line 1: unknown name: RegimPanel.Enabled\n"_ba;
    // A sign makes a count malformed, and 2147483648, one past the largest 32-bit int, is refused
    // the same way.
    QTest::newRow("negative count") << Russian << "tick -1\n"_ba << QByteArray()
                                    << "rbu-sim: line 1: malformed number: -1\n"_ba;
    QTest::newRow("count too large") << Russian << "tick 2147483648\n"_ba << QByteArray()
                                     << "rbu-sim: line 1: malformed number: 2147483648\n"_ba;
    // advance takes whole milliseconds only.
    QTest::newRow("fraction") << Russian << "advance 1.5\n"_ba << QByteArray()
                              << "rbu-sim: line 1: malformed number: 1.5\n"_ba;
    // Option errors name no line: they are reported before any script line is read.
    QTest::newRow("no locale") << QStringList{u"--locale"_s, u"xx_QQ"_s} << QByteArray()
                               << QByteArray()
                               << "rbu-sim: bad --locale value: xx_QQ names no locale\n"_ba;
    QTest::newRow("bad start")
        << QStringList{u"--start"_s, u"2026-02-30T08:00:00"_s} << QByteArray() << QByteArray()
        << "rbu-sim: bad --start value: 2026-02-30T08:00:00 (expected YYYY-MM-DDTHH:MM:SS[.zzz])\n"_ba;
    // A trailing newline is not trimmed off an option value: the value is refused and echoed with
    // the newline inside the message, as in the next row.
    QTest::newRow("start with a trailing newline")
        << QStringList{u"--start"_s, u"2026-12-15T08:00:00\n"_s} << QByteArray() << QByteArray()
        << "rbu-sim: bad --start value: 2026-12-15T08:00:00\n (expected YYYY-MM-DDTHH:MM:SS[.zzz])\n"_ba;
    QTest::newRow("locale with a trailing newline")
        << QStringList{u"--locale"_s, u"ru_RU\n"_s} << QByteArray() << QByteArray()
        << "rbu-sim: bad --locale value: ru_RU\n names no locale\n"_ba;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s} << QByteArray() << QByteArray()
                                    << "rbu-sim: unknown option: --fast\n"_ba;
    // startat is accepted only as a script's first command.
    QTest::newRow("startat after another command")
        << Russian << "tick\nstartat 2026-12-15T08:00:00 ru_RU\n"_ba << QByteArray()
        << "rbu-sim: line 2: startat after other commands: it can only be the first\n"_ba;
    QTest::newRow("startat with a bad time")
        << Russian << "startat 2026-12-15 ru_RU\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad start time: 2026-12-15 (expected YYYY-MM-DDTHH:MM:SS[.zzz])\n"_ba;
    QTest::newRow("a recording's NUL line with lines after it")
        << Russian
        << "startat 2026-12-15T08:00:00 ru_RU\nclick CementStartPanel\n"_ba + QByteArray(5, '\0')
            + "\ntickat 2026-12-15T08:00:01.000+03:00 1000\n"_ba
        << "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"_ba
        << "rbu-sim: line 3: cut off or holding a NUL byte, with more lines after it: the "
           "recording is damaged\n"_ba;
    QTest::newRow("startat with no locale of that name")
        << Russian << "startat 2026-12-15T08:00:00 xx_QQ\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad locale: xx_QQ names no locale\n"_ba;
    // The tail shared by every tickat message: the wall reading needs milliseconds and an offset
    // from UTC, and the monotonic reading follows it.
    const QByteArray expectedReading
        = " (expected YYYY-MM-DDTHH:MM:SS.zzz+HH:MM and milliseconds since the start)\n"_ba;
    QTest::newRow("tickat without milliseconds")
        << Russian << "tickat 2026-12-15T08:00:01+03:00 1000\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad wall clock reading: 2026-12-15T08:00:01+03:00"_ba
            + expectedReading;
    QTest::newRow("tickat without an offset")
        << Russian << "tickat 2026-12-15T08:00:01.000 1000\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad wall clock reading: 2026-12-15T08:00:01.000"_ba + expectedReading;
    QTest::newRow("tickat on a day that is not")
        << Russian << "tickat 2026-02-30T08:00:01.000+03:00 1000\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad wall clock reading: 2026-02-30T08:00:01.000+03:00"_ba
            + expectedReading;
    // A missing monotonic reading is echoed as empty text after the colon.
    QTest::newRow("tickat without a monotonic reading")
        << Russian << "tickat 2026-12-15T08:00:01.000+03:00\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad monotonic clock reading: "_ba + expectedReading;
    QTest::newRow("tickat with a negative monotonic reading")
        << Russian << "tickat 2026-12-15T08:00:01.000+03:00 -5\n"_ba << QByteArray()
        << "rbu-sim: line 1: bad monotonic clock reading: -5"_ba + expectedReading;
    // tick 3 puts the monotonic clock at 3000 ms, as the message shows, so a tickat reading of
    // 2999 goes back and is refused.
    QTest::newRow("the monotonic clock going back")
        << Russian << "tick 3\ntickat 2026-12-15T08:00:01.000+03:00 2999\n"_ba << QByteArray()
        << "rbu-sim: line 2: the monotonic clock went back: 2999 after 3000\n"_ba;
}

void TestRbuSim::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);

    const Run run = runSim(args, script);
    // Every row here ends with status 2.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.err, expectedErr);
}

// What an instructor sets: a bunker's level, before the first tick (a start
// condition) or between ticks (an event), shown at once and acted on by the
// next tick; any other field or a value out of the bar's bounds is an error
// of its line.
void TestRbuSim::instructorSettings_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");

    // A level of 30 sets the bar's height to 30 with no tick, together with its top and readout;
    // the next row's 79 gives a height of 79 too.
    QTest::newRow("start condition: bar and readout at once")
        << "set CmntLavel[1] 30\nget CmntLavel[1]\nget CementCmpnt1Panel.Height\n"
           "get CementCmpnt1Panel.Top\nget CmntBunk1LavelPanel.Caption\n"_ba
        << 0
        << "CmntLavel[1] = 30\nCementCmpnt1Panel.Height = 30\nCementCmpnt1Panel.Top = 49\n"
           "CmntBunk1LavelPanel.Caption = \" 38,0 %\"\n"_ba
        << QByteArray();
    // 79, the top of the bounds, reads as 100,0 % before any tick.
    QTest::newRow("start condition: bunker 2 shown before the first tick")
        << "set CmntLavel[2] 79\nget CementCmpnt2Panel.Height\nget CmntBunk2LavelPanel.Caption\n"_ba
        << 0 << "CementCmpnt2Panel.Height = 79\nCmntBunk2LavelPanel.Caption = \"100,0 %\"\n"_ba
        << QByteArray();
    QTest::newRow("bounds: the least and the most")
        << "set CmntLavel[1] 1\nget CmntLavel[1]\nset CmntLavel[2] 79\nget CmntLavel[2]\n"_ba << 0
        << "CmntLavel[1] = 1\nCmntLavel[2] = 79\n"_ba << QByteArray();
    // After three ticks the level is set to 3; the click and three more ticks load 20 and then
    // write the empty-bunker line, leaving the level at 1, the least value set accepts.
    QTest::newRow("event: the supply runs low between ticks and the bunker runs empty")
        << "tick 3\nset CmntLavel[1] 3\nclick CementStartPanel\ntick 3\nget CmntLavel[1]\n"_ba << 0
        << "08:00:03: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"
           "08:00:05: Загружено 20кГ ЦЕМЕНТА (руч.режим)\n"
           "08:00:05: Откл. терминал ЦЕМЕНТ (руч.режим)\n"
           "08:00:05: НЕТ ЦЕМЕНТА\n"
           "CmntLavel[1] = 1\n"_ba
        << QByteArray();
    // The first get's output stays on standard output; the out-of-bounds message names the allowed
    // range, 1 to 79.
    QTest::newRow("below the bounds, output before it stays")
        << "set CmntLavel[1] 40\nget CmntLavel[1]\nset CmntLavel[1] 0\n"_ba << 2
        << "CmntLavel[1] = 40\n"_ba
        << "rbu-sim: line 3: CmntLavel[1] out of bounds (1 to 79): 0\n"_ba;
    QTest::newRow("above the bounds between ticks")
        << "tick\nset CmntLavel[2] 80\n"_ba << 2 << QByteArray()
        << "rbu-sim: line 2: CmntLavel[2] out of bounds (1 to 79): 80\n"_ba;
    // Only the two cement levels can be set; any other field, even one get can read, is refused
    // with the same message.
    QTest::newRow("no bunker 3")
        << "set CmntLavel[3] 5\n"_ba << 2 << QByteArray()
        << "rbu-sim: line 1: cannot be set: CmntLavel[3] (only CmntLavel[1] and "
           "CmntLavel[2])\n"_ba;
    QTest::newRow("another field")
        << "set Weight[1] 5\n"_ba << 2 << QByteArray()
        << "rbu-sim: line 1: cannot be set: Weight[1] (only CmntLavel[1] and CmntLavel[2])\n"_ba;
    QTest::newRow("a negative value") << "set CmntLavel[1] -5\n"_ba << 2 << QByteArray()
                                      << "rbu-sim: line 1: malformed number: -5\n"_ba;
    // A missing value is a malformed number with empty text after the colon.
    QTest::newRow("no value") << "set CmntLavel[1]\n"_ba << 2 << QByteArray()
                              << "rbu-sim: line 1: malformed number: \n"_ba;
}

void TestRbuSim::instructorSettings()
{
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);

    // Every row runs with the Russian arguments; the status is compared last, so a failing row
    // shows its streams first.
    const Run run = runSim(Russian, script);
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.status, status);
}

// A recording of the window: its first line says where and how the console
// started, its ticks carry the clocks the window read. It replays with no
// option, the same in every time zone and user's locale; a last line that a
// crash cut short is not run.
const QByteArray Recording
    = "# a recording\n"
      "startat 2026-12-15T08:00:00.250 ru_RU\n"
      "click InertStartPanel\n"
      "tickat 2026-12-15T08:00:01.190+03:00 940\n" // a tick 940 ms after the start
      "click InertStopPanel\n"
      "click WeightTrnsprtStartPanel\n"
      "click WeightTrnsprtStopPanel\n" // the conveyor stops after 940 + 5000 ms
      "tickat 2026-12-15T07:00:02.240+03:00 1990\n" // the wall clock set back an hour
      "click CementStartPanel\n"
      "tickat 2026-12-15T07:00:03.300+03:00 3050\n"
      "tickat 2026-12-15T07:00:04.200+03:00 3950\n"
      "tickat 2026-12-15T07:00:05.150+03:00 4900\n"
      "tickat 2026-12-15T08:00:05.999+03:00 5940\n" // forward again; the deadline itself
      "get TrnsprtStopPending\n"
      "tickat 2026-12-15T08:00:06.900+03:00 5941\n" // past the deadline
      "get TrnsprtStopPending\n"
      "tick\n" // a second later on the same clock
      "get StatusBar.Panels[5].Text\n"_ba;

// The loading lines are stamped 08:00:01, while the cement start is stamped 07:00:02 because the
// wall clock went back an hour. The conveyor deadline, 940 + 5000 = 5940 ms, follows the monotonic
// readings: still pending at 5940, cleared at 5941. The last tick adds a second to 08:00:06.900,
// so the status time reads 08:00:07.
const QByteArray RecordingReplayed
    = "00:00:00: Вкл.терминал ИНЕРТНЫХ компонентов (руч.режим).\n"
      "08:00:01: Загружено 100кГ ИНЕРТНЫХ компонентов (руч.режим)\n"
      "08:00:01: Откл. терминал ИНЕРТНЫХ компонентов (руч.режим)\n"
      "08:00:01: Вкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим).\n"
      "08:00:01: Выкл.весовой тр-р ИНЕРТНЫХ компонентов (руч.режим)\n"
      "07:00:02: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"
      "TrnsprtStopPending = true\n"
      "TrnsprtStopPending = false\n"
      "StatusBar.Panels[5].Text = \"  Время :08:00:07\"\n"_ba;

// Each row runs under its zone, given through TZ; an empty zone keeps the environment as it is.
void TestRbuSim::recordings_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");

    // The recording's startat and tickat lines set the start, the locale and the clocks, so three
    // rows with different options and zones expect the same bytes.
    QTest::newRow("no options") << QStringList() << QString() << Recording << RecordingReplayed;
    QTest::newRow("another zone and locale given")
        << QStringList{u"--start=2020-01-01T00:00:00"_s, u"--locale=en_US"_s}
        << u"America/New_York"_s << Recording << RecordingReplayed;
    QTest::newRow("a zone with summer time")
        << QStringList() << u"Europe/Berlin"_s << Recording << RecordingReplayed;

    const QByteArray whole = "startat 2026-12-15T08:00:00 ru_RU\nclick CementStartPanel\n"
                             "tickat 2026-12-15T08:00:01.000+03:00 1000\n"_ba;
    const QByteArray wholeOut = "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"_ba;
    // set lines between tickat lines are events. The cement dose stops after 10 with the
    // empty-bunker line, while CmntLavel[1], set to 3 before the first tick and left idle, reads
    // 11 two ticks later.
    QTest::newRow("a start condition and an event as the window records them")
        << QStringList() << QString()
        << "startat 2026-12-15T08:00:00.250 ru_RU\nset CmntLavel[1] 3\n"
           "tickat 2026-12-15T08:00:01.190+03:00 940\n"
           "# event: the cement supply ran low\nset CmntLavel[2] 2\n"
           "click CmntBunk2LavelPanel\nclick CementStartPanel\n"
           "tickat 2026-12-15T08:00:02.190+03:00 1940\n"
           "tickat 2026-12-15T08:00:03.190+03:00 2940\nget CmntLavel[1]\n"_ba
        << "08:00:01: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"
           "08:00:02: Загружено 10кГ ЦЕМЕНТА (руч.режим)\n"
           "08:00:02: Откл. терминал ЦЕМЕНТ (руч.режим)\n"
           "08:00:02: НЕТ ЦЕМЕНТА\n"
           "CmntLavel[1] = 11\n"_ba; // the idle bunker refills from 3
    // In a recording a last line without its newline counts as cut off: it is not run, a comment
    // line naming it is written instead, and the status stays 0.
    QTest::newRow("a last line cut short is not run")
        << QStringList() << QString() << whole + "tickat 2026-12-15T08:00:02.000+03:00 20"_ba
        << wholeOut + "# line 4 was cut off before its end: the replay stops before it\n"_ba;
    // A last line of NUL bytes counts the same even with its newline, since no line follows it.
    QTest::newRow("a last line of NUL bytes ends the replay")
        << QStringList() << QString() << whole + QByteArray(12, '\0') + "\n"_ba
        << wholeOut + "# line 4 was cut off before its end: the replay stops before it\n"_ba;
    // The start carries its own +03:00 offset, so it is accepted even though Berlin's local clock
    // skips that time, unlike the --start refused in daylightSavingChange.
    QTest::newRow("a start with its offset, where the local clock skips that time")
        << QStringList() << u"Europe/Berlin"_s
        << "startat 2026-03-29T02:30:00.000+03:00 ru_RU\nclick CementStartPanel\n"
           "tickat 2026-03-29T02:30:01.003+03:00 1003\n"_ba
        << wholeOut;
    // A start with its offset from UTC: `tick` and `advance` go on at that
    // offset, as after a `tickat`, so a hand-written script shows the same
    // stamps on every machine.
    const QByteArray offsetStart = "startat 2026-12-15T08:00:00.000+03:00 ru_RU\n"
                                   "click CementStartPanel\ntick 11\nadvance 500\ntick\n"
                                   "get StatusBar.Panels[5].Text\n"_ba;
    // tick 11 reaches 08:00:11; advance 500 and one more tick reach 08:00:12.5, shown as 08:00:12
    // in each of the three zones.
    const QByteArray offsetStartOut = "00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)\n"
                                      "08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)\n"
                                      "08:00:11: Откл. терминал ЦЕМЕНТ (руч.режим)\n"
                                      "StatusBar.Panels[5].Text = \"  Время :08:00:12\"\n"_ba;
    for (const QString &zone : {u"UTC"_s, u"Asia/Vladivostok"_s, u"America/New_York"_s})
        QTest::addRow("a start with its offset keeps it for tick, in %s", qPrintable(zone))
            << QStringList() << zone << offsetStart << offsetStartOut;
    // Outside a recording a last line without its newline runs as ever.
    QTest::newRow("an ordinary script's last line")
        << Russian << QString() << "click CementStartPanel"_ba << wholeOut;
    // Without a startat, a tickat still sets the wall clock: the status shows 09:30:01, one second
    // past the reading's time at its own -05:00 offset.
    QTest::newRow("ticks at recorded readings in an ordinary script")
        << Russian << QString()
        << "tickat 2026-12-15T09:30:00.000-05:00 400\ntick\nget StatusBar.Panels[5].Text\n"_ba
        << "StatusBar.Panels[5].Text = \"  Время :09:30:01\"\n"_ba;
}

void TestRbuSim::recordings()
{
    QFETCH(QStringList, args);
    QFETCH(QString, timeZone);
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);

    const Run run = runSim(args, script, timeZone);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
}

void TestRbuSim::scriptFromFile()
{
    // The script file is given after the options; the tick sent on standard input is not read, so
    // the output equals the file's expected output alone.
    const Run fromFile
        = runSim(Russian + QStringList{QStringLiteral(RBU_SIM_DATA) + u"/firstbatch.rbu"_s},
            "tick\n"_ba); // standard input is not read
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, readData(u"firstbatch.out"_s));

    // A missing file gives status 2; only the start of the message is checked, not the path or the
    // reason after it.
    const Run missing = runSim({u"/nonexistent/script.rbu"_s}, QByteArray());
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.startsWith("rbu-sim: cannot read script"));
}

void TestRbuSim::helpAndVersion()
{
    // Help exits with 0 and its text on standard output must name each listed option, command and
    // term.
    const Run help = runSim({u"--help"_s}, QByteArray());
    QCOMPARE(help.status, 0);
    for (const char *word :
        {"--start", "--locale", "click NAME", "dblclick NAME", "tick [N]", "advance MS", "get EXPR",
            "not delivered", "exit status 2", "startat TIME", "tickat WALL MONO", "cut off"})
        QVERIFY2(help.out.contains(word), word);

    const Run version = runSim({u"--version"_s}, QByteArray());
    QCOMPARE(version.status, 0);
    // Only the program name and the space after it are checked, not what follows.
    QVERIFY(version.out.startsWith("rbu-sim "));
}

// The simulated wall clock follows the local time across a change to summer
// time, as a real clock would; a start inside the skipped hour is refused.
void TestRbuSim::daylightSavingChange()
{
    const QString berlin = u"Europe/Berlin"_s;
    // In Europe/Berlin one tick from 01:59:59 crosses the skipped hour, so the status time reads
    // 03:00:00 and not 02:00:00.
    const Run run = runSim({u"--start=2026-03-29T01:59:59"_s, u"--locale=ru_RU"_s},
        "tick\nget StatusBar.Panels[5].Text\n"_ba, berlin);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, "StatusBar.Panels[5].Text = \"  Время :03:00:00\"\n"_ba);

    // A --start inside the skipped hour has no local time, so the sim refuses it with status 2.
    const Run skipped = runSim({u"--start=2026-03-29T02:30:00"_s}, QByteArray(), berlin);
    QCOMPARE(skipped.status, 2);
    QCOMPARE(skipped.err,
        "rbu-sim: bad --start value: 2026-03-29T02:30:00 (the local clock skips that time)\n"_ba);
}

// The test needs no GUI of its own: it only starts processes and reads their output.
QTEST_GUILESS_MAIN(TestRbuSim)
#include "tst_rbusim.moc"

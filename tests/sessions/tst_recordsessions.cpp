// Sessions at the window, recorded as the window records them, and played
// back: through rbu-sim's runner, and in a second window. Random operator
// sessions through the real window, offscreen, on a clock whose ticks come 900
// to 1100 ms apart and whose wall time is set back and forward an hour; both
// replays give the journal line for line and leave the console as the session
// left it. A recording cut short at any byte of its last lines replays up to
// the event before. The copy of the journal is the memo's text. A file that
// stops taking writes leaves the console running, says so in the status bar
// and takes up the writes again when it can.
// Just over 500 lines: recording and both ways of playing back are tested on
// the same sessions.
#include "run.h"
#include "scenario.h"
#include "session/recorder.h"
#include "session/replay.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"
#include "windowtarget.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::sessions;
using rbu::console::AppendFile;
using rbu::console::JournalCopy;
using rbu::console::Recorder;
using rbu::console::ReplayClock;
using rbu::console::Replayer;
using rbu::console::TFrmMain;

namespace
{

constexpr qint64 HourMs = 3'600'000;
const QString WriteFaultNotice = u"Сбой записи в файл"_s;

// A plan the window can run: the window reads the user's locale, and the exit
// command would end the test program. Ticks 900 to 1100 ms apart, and the
// wall clock jumps now and then.
Plan freeClockPlan(quint64 seed)
{
    Plan plan = planFor(seed, true);
    plan.localeName = QLocale::system().name();
    plan.endsWithExit = false;
    plan.exactReplay = false;
    return plan;
}

AppendFile createFile(const QString &path)
{
    auto opened = AppendFile::open(QFile::encodeName(path), AppendFile::Existing::Replace);
    if (auto *why = std::get_if<QString>(&opened))
        qFatal("cannot create %s: %s", qPrintable(path), qPrintable(*why));
    return std::move(std::get<AppendFile>(opened));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct SimReplay {
    QStringList printed;
    std::optional<sim::ScenarioError> error;
    std::unique_ptr<sim::ScenarioRunner> runner;
    std::FILE *out = nullptr;
    ~SimReplay()
    {
        if (out)
            std::fclose(out);
    }
};

// The script through rbu-sim's runner, which starts where `--start` and
// `--locale` say unless the script says otherwise: here, far from the session.
std::unique_ptr<SimReplay> replayThroughSim(const QByteArray &script)
{
    auto replay = std::make_unique<SimReplay>();
    replay->out = std::tmpfile();
    replay->runner = std::make_unique<sim::ScenarioRunner>(
        QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QLocale(u"de_DE"_s), replay->out);
    std::istringstream in(script.toStdString());
    replay->error = replay->runner->run(in);
    replay->printed = readLines(replay->out);
    return replay;
}

// A random session of the plan through the window, recorded and with its
// journal copied, until it has run `ticks` ticks; an hour back after a third
// of them and forward again after two thirds, besides the plan's own jumps.
struct RecordedSession {
    explicit RecordedSession(quint64 seed, const QString &folder, long long ticks)
        : plan(freeClockPlan(seed)),
          recording(folder + u"/session-%1.rbu"_s.arg(seed)),
          journalCopy(folder + u"/journal-%1.txt"_s.arg(seed)),
          target(plan),
          session(plan, target)
    {
        new Recorder(createFile(recording), target.window(), plan.start);
        new JournalCopy(createFile(journalCopy), target.window(), plan.start);
        if (!target.shown()) {
            fault = u"the window was never shown"_s;
            return;
        }
        fault = session.run(1);
        while (!fault && session.tally().ticks < ticks) {
            if (session.tally().ticks == ticks / 3 && !setBack) {
                setBack = true;
                fault = session.apply({Action::WallJump, {}, -HourMs, false});
            } else if (session.tally().ticks == 2 * ticks / 3 && !setForward) {
                setForward = true;
                fault = session.apply({Action::WallJump, {}, HourMs, false});
            } else {
                fault = session.apply(session.generator().next(target.core()));
            }
        }
    }

    Plan plan;
    QString recording;
    QString journalCopy;
    WindowTarget target;
    SessionRun session;
    std::optional<QString> fault;
    bool setBack = false;
    bool setForward = false;
};

// The journal as the window's memo shows it, a line each.
QStringList journalOf(const TFrmMain &window)
{
    // A paragraph of the memo holds several lines, each after a line
    // separator.
    QStringList lines;
    const auto *memo = window.findChild<QPlainTextEdit *>(u"MemoJournal"_s);
    if (memo->document()->isEmpty())
        return lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        lines << b.text().split(QChar::LineSeparator);
    return lines;
}

// The recording played in a window of its own; returns once it has ended.
struct WindowReplay {
    WindowReplay(const QString &path, double speed)
    {
        auto loaded = console::loadScript(QFile::encodeName(path), path);
        if (auto *why = std::get_if<console::ScriptFault>(&loaded)) {
            fault = why->message;
            return;
        }
        const QLocale locale = std::get<console::LoadedScript>(loaded).locale;
        window = std::make_unique<TFrmMain>(clock.clock(), nullptr, locale);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            fault = u"the replaying window was never shown"_s;
            return;
        }
        replayer = new Replayer(std::move(std::get<console::LoadedScript>(loaded)), speed,
            u"session.rbu"_s, clock, *window);
        QSignalSpy finished(replayer, &Replayer::finished);
        replayer->start();
        if (!finished.wait(120'000))
            fault = u"the replay did not end"_s;
    }

    QStringList journalLines() const { return journalOf(*window); }

    ReplayClock clock;
    std::unique_ptr<TFrmMain> window;
    Replayer *replayer = nullptr;
    std::optional<QString> fault;
};

} // namespace

class RecordSessions : public QObject
{
    Q_OBJECT

private slots:
    void replaysAsRecorded_data();
    void replaysAsRecorded();
    void replayAtSpeedShowsTheSameScreen();
    void cutRecordingReplaysUpToTheEventBefore();
    void replayKeepsTheOperatorOut();
    void instructorSettingsAreShownAndRecorded();
    void stopTimes_data();
    void stopTimes();
    void replayStandsStillWhereRbuSimStops();
    void warmStartRecordsPreludeAndOperator();
    void replayedClickPushesThePanelIn();
    void writeFaultsAreShownAndOvercome();
    void fullDiskFromTheStart();
    void pipeTakesEveryByteOnce();
};

void RecordSessions::replaysAsRecorded_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<long long>("ticks");
    // Ten minutes of the plant, and two shorter sessions.
    QTest::newRow("ten minutes") << quint64(7001) << 600LL;
    QTest::newRow("seed 7002") << quint64(7002) << 200LL;
    QTest::newRow("seed 7003") << quint64(7003) << 200LL;
}

void RecordSessions::replaysAsRecorded()
{
    QFETCH(quint64, seed);
    QFETCH(long long, ticks);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RecordedSession recorded(seed, folder.path(), ticks);
    QVERIFY2(!recorded.fault, qPrintable(recorded.fault.value_or(QString())));
    QVERIFY(recorded.setBack && recorded.setForward);
    const QStringList memo = recorded.target.journalLines();
    QVERIFY(!memo.isEmpty());

    const QByteArray script = readFile(recorded.recording);
    QVERIFY(script.endsWith('\n'));
    // A click on a panel that took none stands in the recording as a comment.
    const auto &history = recorded.session.history();
    const auto refused = std::count_if(history.begin(), history.end(),
        [](const Event &e) { return e.action == Action::Click && e.meantDisabled; });
    QVERIFY(refused > 0);
    QCOMPARE(script.count("\n# not delivered: click "), refused);
    const auto sim = replayThroughSim(script);
    QVERIFY2(!sim->error, qPrintable(sim->error ? sim->error->what : QString()));
    // The clicks that were not delivered are comments in the recording:
    // rbu-sim prints the journal and nothing else.
    QCOMPARE(sim->printed, memo);
    const auto difference = sameConsole(sim->runner->console(), recorded.target.core());
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));

    // The copy of the journal: the memo's lines after the comment line of
    // the start.
    const QStringList copied = linesOf(readFile(recorded.journalCopy));
    QVERIFY(copied.value(0).startsWith(u"# Пуск консоли: "_s));
    QCOMPARE(copied.sliced(1), memo);

    // The same recording in a window, as fast as it draws.
    const WindowReplay replay(recorded.recording, Replayer::AsFastAsPossible);
    QVERIFY2(!replay.fault, qPrintable(replay.fault.value_or(QString())));
    QCOMPARE(replay.journalLines(), memo);
    const auto shown = sameConsole(replay.window->core(), recorded.target.core());
    QVERIFY2(!shown, qPrintable(shown.value_or(QString())));
}

// The speed is kept: thirty seconds of the plant at ten times take about
// three; and the window shows at the end what the recorded one showed.
void RecordSessions::replayAtSpeedShowsTheSameScreen()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage recordedScreen;
    QString recording;
    qint64 scriptMs = 0;
    {
        RecordedSession recorded(7100, folder.path(), 30);
        QVERIFY2(!recorded.fault, qPrintable(recorded.fault.value_or(QString())));
        recordedScreen = recorded.target.window().grab().toImage();
        recording = recorded.recording;
        scriptMs = recorded.target.core().state().CurMonotonic.count();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const WindowReplay replay(recording, 10);
    QVERIFY2(!replay.fault, qPrintable(replay.fault.value_or(QString())));
    const qint64 took = elapsed.elapsed();
    QVERIFY2(
        took >= scriptMs / 10, qPrintable(u"%1 ms of script took %2 ms"_s.arg(scriptMs).arg(took)));
    QCOMPARE(replay.window->grab().toImage(), recordedScreen);
}

// A recording killed while it wrote a line: every cut inside one of its last
// lines replays as the lines before it did.
void RecordSessions::cutRecordingReplaysUpToTheEventBefore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RecordedSession recorded(7200, folder.path(), 40);
    QVERIFY2(!recorded.fault, qPrintable(recorded.fault.value_or(QString())));
    const QByteArray script = readFile(recorded.recording);

    // The starts of the last lines, each a click or a tick.
    std::vector<qsizetype> starts;
    for (qsizetype end = script.size() - 1; starts.size() < 6 && end > 0;) {
        const qsizetype start = script.lastIndexOf('\n', end - 1) + 1;
        starts.push_back(start);
        end = start - 1;
    }
    for (const qsizetype start : starts) {
        const qsizetype end = script.indexOf('\n', start);
        const auto whole = replayThroughSim(script.first(start));
        QVERIFY(!whole->error);
        const int lineNo = static_cast<int>(script.first(start).count('\n')) + 1;
        for (qsizetype cut = start; cut <= end; ++cut) {
            const auto replayed = replayThroughSim(script.first(cut));
            const QString where = u"cut at byte %1 of \"%2\""_s.arg(cut - start)
                                      .arg(QString::fromUtf8(script.sliced(start, end - start)));
            QVERIFY2(!replayed->error, qPrintable(where));
            QStringList expected = whole->printed;
            if (cut > start)
                expected << u"# line %1 was cut off before its end: the replay stops before it"_s
                                .arg(lineNo);
            QVERIFY2(replayed->printed == expected, qPrintable(where));
            const auto difference
                = sameConsole(replayed->runner->console(), whole->runner->console());
            QVERIFY2(!difference, qPrintable(where + u": "_s + difference.value_or(QString())));
        }
    }
}

// While a script plays, the operator's clicks do not reach the console; the
// title says that it replays. Afterwards the window is live again.
void RecordSessions::replayKeepsTheOperatorOut()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"three-ticks.rbu"_s);
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("click RecipeItemMenu\ntick 3\n");
    script.close();

    auto loaded = console::loadScript(QFile::encodeName(path), path);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));
    ReplayClock clock;
    TFrmMain window(clock.clock(), nullptr, QLocale::system());
    const QString title = window.windowTitle();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *replayer = new Replayer(
        std::move(std::get<console::LoadedScript>(loaded)), 1, u"three-ticks.rbu"_s, clock, window);
    QSignalSpy finished(replayer, &Replayer::finished);
    replayer->start();
    QVERIFY(window.windowTitle().contains(u"воспроизведение: three-ticks.rbu"_s));
    QVERIFY(window.ticksHeld()); // the script's ticks in place of the window's

    auto *common = window.findChild<console::Panel *>(u"StartingPanel"_s);
    QVERIFY(common && common->isEnabled());
    QTest::mouseClick(common, Qt::LeftButton, {}, common->rect().center());
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(window.core().state().AutoRegim, false);
    QCOMPARE(window.core().journalLineCount(), 0);
    // Nor do a screen reader's press on a panel and its close of a memo.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(common);
    QVERIFY(button && button->actionInterface());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.core().state().AutoRegim, false);
    QTRY_VERIFY(window.core().display()[Component::RecipeMemo].visible);
    QAccessibleInterface *memo
        = QAccessible::queryAccessibleInterface(window.findChild<QWidget *>(u"RecipeMemo"_s));
    QVERIFY(memo && memo->actionInterface());
    QVERIFY(memo->actionInterface()->actionNames().contains(u"Close"_s));
    memo->actionInterface()->doAction(u"Close"_s);
    QVERIFY(window.core().display()[Component::RecipeMemo].visible);

    QVERIFY(finished.wait(10'000));
    QCOMPARE(window.windowTitle(), title);
    QVERIFY(window.core().display()[Component::RecipeMemo].visible);
    QVERIFY(!window.ticksHeld());
    QTest::mouseClick(common, Qt::LeftButton, {}, common->rect().center());
    QCOMPARE(window.core().state().AutoRegim, true);
}

// An instructor's start condition and event at the window: the bunker's bar
// shown at once, a value out of bounds or another field refused, both
// recorded as `set` lines that rbu-sim and a second window replay to the same
// console and the same bars.
void RecordSessions::instructorSettingsAreShownAndRecorded()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"settings.rbu"_s);
    const QDateTime start(QDate(2026, 12, 15), QTime(8, 0));
    ReplayClock clock;
    clock.play({start, Monotonic{0}});
    TFrmMain window(clock.clock(), nullptr, QLocale(u"ru_RU"_s));
    new Recorder(createFile(path), window, start);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto tick = [&window, &clock, &start](int second) {
        clock.play({start.addSecs(second), Monotonic{second * 1000LL}});
        window.TimerTimer();
    };
    auto *bar1 = window.findChild<QWidget *>(u"CementCmpnt1Panel"_s);
    auto *bar2 = window.findChild<QWidget *>(u"CementCmpnt2Panel"_s);
    QVERIFY(bar1 && bar2);

    QVERIFY(window.set(u"CmntLavel[1]"_s, 3));
    QCOMPARE(bar1->height(), 3);
    QVERIFY(!window.set(u"CmntLavel[1]"_s, 80));
    QVERIFY(!window.set(u"CmntLavel[2]"_s, 0));
    QVERIFY(!window.set(u"Weight[1]"_s, 5));
    QCOMPARE(window.core().state().CmntLavel[Bunker1], 3);
    for (int second = 1; second <= 2; ++second)
        tick(second);
    QVERIFY(window.set(u"CmntLavel[2]"_s, 2));
    QCOMPARE(bar2->height(), 2);
    QVERIFY(window.click(u"CmntBunk2LavelPanel"_s));
    QVERIFY(window.click(u"CementStartPanel"_s));
    for (int second = 3; second <= 5; ++second)
        tick(second);
    const QStringList memo = journalOf(window);
    QVERIFY(!memo.isEmpty());

    const QByteArray script = readFile(path);
    QCOMPARE(script.count("\nset "), 2);
    QVERIFY(script.contains("\nset CmntLavel[1] 3\ntickat "));
    QVERIFY(script.contains("\nset CmntLavel[2] 2\nclick CmntBunk2LavelPanel\n"));
    const auto sim = replayThroughSim(script);
    QVERIFY2(!sim->error, qPrintable(sim->error ? sim->error->what : QString()));
    QCOMPARE(sim->printed, memo);
    const auto difference = sameConsole(sim->runner->console(), window.core());
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));

    const WindowReplay replay(path, Replayer::AsFastAsPossible);
    QVERIFY2(!replay.fault, qPrintable(replay.fault.value_or(QString())));
    QCOMPARE(replay.journalLines(), memo);
    for (const QString &bar : {u"CementCmpnt1Panel"_s, u"CementCmpnt2Panel"_s})
        QCOMPARE(replay.window->findChild<QWidget *>(bar)->geometry(),
            window.findChild<QWidget *>(bar)->geometry());
}

// `--until` in seconds from the start or as a clock time, counted from the
// script's first tick.
void RecordSessions::stopTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expectedMs"); // -1: refused
    QTest::newRow("seconds") << u"20"_s << qint64(20'000);
    QTest::newRow("seconds and a fraction") << u"20.5"_s << qint64(20'500);
    QTest::newRow("the start") << u"0"_s << qint64(0);
    QTest::newRow("a clock time") << u"08:00:20"_s << qint64(19'750);
    QTest::newRow("a clock time before the start is the next day")
        << u"08:00:00"_s << qint64(86'399'750);
    QTest::newRow("too fine a fraction") << u"20.1234"_s << qint64(-1);
    QTest::newRow("negative") << u"-5"_s << qint64(-1);
    QTest::newRow("no such hour") << u"25:00:00"_s << qint64(-1);
    QTest::newRow("a word") << u"soon"_s << qint64(-1);
}

void RecordSessions::stopTimes()
{
    QFETCH(QString, text);
    QFETCH(qint64, expectedMs);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"start.rbu"_s);
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The console started at 08:00:00.250; its first tick 940 ms later.
    script.write("startat 2026-12-15T08:00:00.250+03:00 ru_RU\n"
                 "tickat 2026-12-15T08:00:01.190+03:00 940\n");
    script.close();
    auto loaded = console::loadScript(QFile::encodeName(path), path);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));
    const auto ms = console::stopTimeOf(text, std::get<console::LoadedScript>(loaded));
    QCOMPARE(ms.value_or(-1), expectedMs);
}

// The recording cut before its first tick past `ms` on its monotonic clock.
QByteArray cutAfter(const QByteArray &script, qint64 ms)
{
    qsizetype start = 0;
    while (start < script.size()) {
        const qsizetype end = script.indexOf('\n', start);
        const QList<QByteArray> words = script.sliced(start, end - start).split(' ');
        if (words.value(0) == "tickat" && words.value(2).toLongLong() > ms)
            return script.first(start);
        start = end + 1;
    }
    return script;
}

// A debrief at a moment: the replay runs as fast as it can to the time asked
// and stands still with the journal and the console of rbu-sim on the
// recording cut there; N steps one tick, again as rbu-sim cut a tick later;
// Space plays on to the end at the speed asked for.
void RecordSessions::replayStandsStillWhereRbuSimStops()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RecordedSession recorded(7400, folder.path(), 40);
    QVERIFY2(!recorded.fault, qPrintable(recorded.fault.value_or(QString())));
    const QByteArray script = readFile(recorded.recording);
    auto loaded = console::loadScript(QFile::encodeName(recorded.recording), recorded.recording);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));
    const auto stopMs = console::stopTimeOf(u"20.5"_s, std::get<console::LoadedScript>(loaded));
    QVERIFY(stopMs);

    ReplayClock clock;
    TFrmMain window(clock.clock(), nullptr, std::get<console::LoadedScript>(loaded).locale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *replayer = new Replayer(
        std::move(std::get<console::LoadedScript>(loaded)), 20, u"session.rbu"_s, clock, window);
    replayer->stopAt(*stopMs);
    QSignalSpy stopped(replayer, &Replayer::stopped);
    QSignalSpy finished(replayer, &Replayer::finished);
    replayer->start();
    QVERIFY(stopped.wait(10'000));
    QVERIFY(replayer->standing());
    QVERIFY(window.operatorInputHeld());
    QVERIFY(window.windowTitle().contains(u"стоп на t = "_s));

    const auto cut = replayThroughSim(cutAfter(script, *stopMs));
    QVERIFY(!cut->error);
    QCOMPARE(journalOf(window), cut->printed);
    const auto difference = sameConsole(cut->runner->console(), window.core());
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));

    const qint64 standingAt = window.core().state().CurMonotonic.count();
    QTest::keyClick(&window, Qt::Key_N);
    QVERIFY(stopped.wait(10'000));
    const qint64 tickAt = window.core().state().CurMonotonic.count();
    QVERIFY(tickAt > standingAt);
    const auto aTickOn = replayThroughSim(cutAfter(script, tickAt));
    QCOMPARE(journalOf(window), aTickOn->printed);
    const auto stepped = sameConsole(aTickOn->runner->console(), window.core());
    QVERIFY2(!stepped, qPrintable(stepped.value_or(QString())));

    QTest::keyClick(&window, Qt::Key_Space);
    QVERIFY(!replayer->standing());
    QVERIFY(finished.wait(10'000));
    QCOMPARE(journalOf(window), replayThroughSim(script)->printed);
}

// A warm start, `--replay PRELUDE --record OUT`: the prelude's start
// condition, clicks and ticks, then the operator's live ones, all in one
// recording that rbu-sim replays to the window's journal and console.
void RecordSessions::warmStartRecordsPreludeAndOperator()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString prelude = folder.filePath(u"prelude.rbu"_s);
    QFile script(prelude);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("startat 2026-12-15T08:00:00.250+03:00 ru_RU\n"
                 "set CmntLavel[1] 40\n"
                 "click CementStartPanel\n"
                 "tickat 2026-12-15T08:00:01.190+03:00 940\n"
                 "tick 11\n");
    script.close();
    auto loaded = console::loadScript(QFile::encodeName(prelude), prelude);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));
    const QLocale locale = std::get<console::LoadedScript>(loaded).locale;

    const QString out = folder.filePath(u"warm.rbu"_s);
    ReplayClock clock;
    TFrmMain window(clock.clock(), nullptr, locale);
    new Recorder(createFile(out), window, QDateTime::currentDateTime());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *replayer = new Replayer(std::move(std::get<console::LoadedScript>(loaded)),
        Replayer::AsFastAsPossible, u"prelude.rbu"_s, clock, window);
    QSignalSpy finished(replayer, &Replayer::finished);
    replayer->start();
    QVERIFY(finished.wait(10'000));
    QVERIFY(!window.operatorInputHeld());

    // The trainee live: the dose's gate opened, a few ticks on the system
    // clock.
    QVERIFY(window.click(u"CementBoltInPanel"_s));
    for (int i = 0; i < 3; ++i)
        window.TimerTimer();
    QVERIFY(window.click(u"CementBoltOutPanel"_s));
    window.TimerTimer();

    const QByteArray recording = readFile(out);
    QVERIFY(recording.contains("\nset CmntLavel[1] 40\nclick CementStartPanel\ntickat "));
    QVERIFY(recording.contains("\nclick CementBoltInPanel\n"));
    QVERIFY(journalOf(window).last().contains(u"Закр.задвижка терминала ЦЕМЕНТ"_s));
    const auto sim = replayThroughSim(recording);
    QVERIFY2(!sim->error, qPrintable(sim->error ? sim->error->what : QString()));
    QCOMPARE(sim->printed, journalOf(window));
    const auto difference = sameConsole(sim->runner->console(), window.core());
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
}

// A replayed click holds its panel down for a moment, drawn pushed in, and
// then lets it up and clicks it.
void RecordSessions::replayedClickPushesThePanelIn()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"one-click.rbu"_s);
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("tick\nclick CementStartPanel\ntick\n");
    script.close();

    auto loaded = console::loadScript(QFile::encodeName(path), path);
    QVERIFY(std::holds_alternative<console::LoadedScript>(loaded));
    ReplayClock clock;
    TFrmMain window(clock.clock(), nullptr, QLocale::system());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *panel = window.findChild<console::Panel *>(u"CementStartPanel"_s);
    QVERIFY(panel);
    const QImage up = panel->grab().toImage();
    auto *replayer = new Replayer(
        std::move(std::get<console::LoadedScript>(loaded)), 1, u"one-click.rbu"_s, clock, window);
    QSignalSpy finished(replayer, &Replayer::finished);
    replayer->start();
    QTRY_VERIFY_WITH_TIMEOUT(panel->pressedLook(), 3000);
    QVERIFY(!window.core().state().Dosing[CementChannel]); // held down, not yet clicked
    QVERIFY(panel->grab().toImage() != up);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->pressedLook(), 1000);
    QVERIFY(window.core().state().Dosing[CementChannel]);
    QVERIFY(finished.wait(3000));
}

// The journal's copy on a pipe that stops taking bytes, as a full disk would:
// the console runs on, the status bar says so once, and when the pipe takes
// bytes again the next tick writes all that waited, in order, and the notice
// goes.
void RecordSessions::writeFaultsAreShownAndOvercome()
{
    std::array<int, 2> pipeEnds{};
    QVERIFY(::pipe2(pipeEnds.data(), O_NONBLOCK | O_CLOEXEC) == 0);
    const int readEnd = pipeEnds[0];
    const auto drain = [readEnd] {
        QByteArray bytes;
        std::array<char, 65536> buffer{};
        ssize_t n = 0;
        while ((n = ::read(readEnd, buffer.data(), buffer.size())) > 0)
            bytes.append(buffer.data(), n);
        return bytes;
    };

    const Plan plan = freeClockPlan(7300);
    WindowTarget target(plan);
    QVERIFY(target.shown());
    auto *copy = new JournalCopy(AppendFile(pipeEnds[1]), target.window(), plan.start);
    console::noticeWriteFaults(target.window(), {copy});
    const auto *status = target.window().findChild<console::StatusBar *>(u"StatusBar"_s);
    QSignalSpy changes(copy, &console::SessionFile::failingChanged);
    QByteArray received = drain(); // the comment line of the start

    // Fill the pipe to the brim.
    const QByteArray filler(4096, 'x');
    while (::write(pipeEnds[1], filler.constData(), std::size_t(filler.size())) > 0) { }
    QCOMPARE(target.click(u"CementStartPanel"_s), Delivery::Delivered);
    QVERIFY(copy->failing());
    QCOMPARE(status->panelText(0), WriteFaultNotice);
    for (int i = 0; i < 12; ++i)
        target.tick(1000);
    QCOMPARE(changes.size(), 1); // said once
    QCOMPARE(status->panelText(0), WriteFaultNotice);
    QVERIFY(target.core().journalLineCount() >= 3); // the plant went on

    QByteArray later = drain();
    later.replace(filler, QByteArray()); // what the pipe held before
    QVERIFY(later.isEmpty());
    target.tick(1000);
    QVERIFY(!copy->failing());
    QCOMPARE(status->panelText(0), QString());
    QCOMPARE(changes.size(), 2);
    received += drain();
    const QStringList lines = linesOf(received);
    QVERIFY(lines.value(0).startsWith(u"# Пуск консоли: "_s));
    QCOMPARE(lines.sliced(1), target.journalLines());
    ::close(readEnd);
}

// A file that never took a byte, from the start: the notice is there before
// the first tick, and the console runs on.
void RecordSessions::fullDiskFromTheStart()
{
    auto full = AppendFile::open("/dev/full"_ba, AppendFile::Existing::Append);
    QVERIFY(std::holds_alternative<AppendFile>(full));
    const Plan plan = freeClockPlan(7400);
    WindowTarget target(plan);
    QVERIFY(target.shown());
    const auto *status = target.window().findChild<console::StatusBar *>(u"StatusBar"_s);
    QCOMPARE(status->panelText(0), QString());
    auto *copy
        = new JournalCopy(std::move(std::get<AppendFile>(full)), target.window(), plan.start);
    console::noticeWriteFaults(target.window(), {copy});
    QVERIFY(copy->failing());
    QCOMPARE(status->panelText(0), WriteFaultNotice);
    QCOMPARE(target.click(u"StartingPanel"_s), Delivery::Delivered);
    for (int i = 0; i < 3; ++i)
        target.tick(1000);
    QCOMPARE(status->panelText(0), WriteFaultNotice);
    QCOMPARE(target.journalLines().size(), 4);
}

void RecordSessions::pipeTakesEveryByteOnce()
{
    std::array<int, 2> pipeEnds{};
    QVERIFY(::pipe2(pipeEnds.data(), O_NONBLOCK | O_CLOEXEC) == 0);
    // A small pipe, that fills up after a few pieces.
    QVERIFY(::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096) >= 0);
    QByteArray sent;
    QByteArray received;
    std::array<char, 1000> buffer{};
    {
        AppendFile file(pipeEnds[1]);
        for (int i = 0; i < 500; ++i) {
            const QByteArray piece = QByteArray::number(i).repeated(100 + i % 97) + '\n';
            sent += piece;
            file.append(piece);
            if (i % 50 == 49) {
                QVERIFY(file.failing());
                QVERIFY(file.heldBack() > 0);
                // The reader catches up, a pipe's worth at a time.
                while (file.heldBack() > 0) {
                    ssize_t n = 0;
                    while ((n = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0)
                        received.append(buffer.data(), n);
                    file.sync();
                }
                QVERIFY(!file.failing());
            }
        }
    }
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0)
        received.append(buffer.data(), n);
    ::close(pipeEnds[0]);
    QCOMPARE(received, sent);
}

QTEST_MAIN(RecordSessions)
#include "tst_recordsessions.moc"

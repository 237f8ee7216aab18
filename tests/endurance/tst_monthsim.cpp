// Long runs of the automatic cycle through the real rbu-sim binary: a day and
// a week (and in the long mode a month and a year), the operator answering every
// empty cement bunker. The journal it prints must add up: every load is one
// dose of each of the three channels, every batch two loads, and the counts
// the console reads back agree with the lines. The runner's peak memory must
// not grow with the length of the run.
#include "automaticscript.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using namespace rbu::test;

extern char **environ;

namespace
{

bool longMode() { return qEnvironmentVariable("RBU_TEST_LONG") == u"1"_s; }

enum Dispenser : std::size_t { Cement, Water, Inert };
constexpr std::size_t DispenserCount = 3;

// What the journal of an automatic run says, line by line, and whether each
// line came where the cycle allows it.
class JournalTally
{
public:
    qint64 lines = 0;
    qint64 bytes = 0;
    qint64 loadsStarted = 0;
    qint64 loadsDelivered = 0;
    qint64 mixerOpens = 0;
    qint64 mixerCloses = 0;
    qint64 emptyBunkers = 0;
    qint64 emptyAtFullDose = 0;
    qint64 restarts = 0;
    std::array<qint64, DispenserCount> doses{}; // full doses weighed
    std::array<qint64, DispenserCount> discharged{};
    QStringList faults; // the first few lines out of place
    QHash<QByteArray, QByteArray> readings; // the answers to `get`

    void take(const QByteArray &line)
    {
        ++lineNumber;
        if (!isJournalLine(line)) {
            const qsizetype eq = line.indexOf(" = ");
            if (eq < 0)
                fault("neither a journal line nor an answer", line);
            else
                readings.insert(line.left(eq), line.mid(eq + 3));
            return;
        }
        ++lines;
        bytes += line.size() + 1;
        const int second
            = line.left(2).toInt() * 3600 + line.mid(3, 2).toInt() * 60 + line.mid(6, 2).toInt();
        message(line.mid(10), second);
    }

    int reading(const char *name, bool *ok) const
    {
        const QByteArray value = readings.value(name);
        if (value == "true" || value == "false")
            return value == "true" ? 1 : 0;
        return value.toInt(ok);
    }

private:
    static bool isJournalLine(const QByteArray &line)
    {
        return line.size() >= 10 && line[2] == ':' && line[5] == ':' && line[8] == ':'
            && line[9] == ' ';
    }

    void fault(const char *what, const QByteArray &line)
    {
        if (faults.size() < 10)
            faults << u"output line %1: %2: %3"_s.arg(lineNumber)
                          .arg(QLatin1StringView(what), QString::fromUtf8(line));
    }

    void message(const QByteArray &m, int second)
    {
        static const QByteArray loaded = "Загружено ";
        if (m.startsWith(loaded))
            return weighed(m);
        const auto found = Kinds.find(m);
        if (found == Kinds.end())
            return fault("a message the automatic cycle does not write", m);
        switch (found->second) {
        case Kind::Ignored:
            break;
        case Kind::EmptyBunker:
            // The two lines of the cement stop before it were no dose.
            ++emptyBunkers;
            if (!lastCementWasFull)
                fault("an empty bunker without the cement stop before it", m);
            --doses[Cement];
            --dosesOfLoad[Cement];
            lastCementWasFull = false;
            // Empty in the very tick the dose was complete: the dose stands,
            // and the operator's restart finds it on the scale and writes
            // nothing.
            if (cementWeight == 110)
                ++emptyAtFullDose;
            cementWeight = cementWeightBefore;
            break;
        case Kind::Restart:
            ++restarts;
            break;
        case Kind::LoadStart:
            ++loadsStarted;
            for (std::size_t d = 0; d < DispenserCount; ++d)
                if (dosesOfLoad[d] != 1)
                    fault("a load that is not one dose of each channel", m);
            if (cementWeight != 110)
                fault("a cement dose of the wrong weight", m);
            dosesOfLoad = {};
            if (mixerOpen)
                fault("a discharge start while the mixer gate is open", m);
            break;
        case Kind::CementDischarged:
            ++discharged[Cement];
            ++dischargedOfLoad[Cement];
            break;
        case Kind::WaterDischarged:
            ++discharged[Water];
            ++dischargedOfLoad[Water];
            break;
        case Kind::InertDischarged:
            // The inert channel is the slowest: its end delivers the load.
            ++discharged[Inert];
            ++loadsDelivered;
            ++loadsOfBatch;
            if (dischargedOfLoad[Cement] != 1 || dischargedOfLoad[Water] != 1)
                fault("a load delivered without one discharge of each channel", m);
            dischargedOfLoad = {};
            break;
        case Kind::MixerOpen:
            ++mixerOpens;
            if (mixerOpen)
                fault("a mixer gate opened twice", m);
            if (loadsOfBatch != 2)
                fault("a batch that is not two loads", m);
            loadsOfBatch = 0;
            mixerOpen = true;
            openedAt = second;
            break;
        case Kind::MixerClose: {
            ++mixerCloses;
            const int open = (second - openedAt + 86400) % 86400;
            if (!mixerOpen || open < 5 || open > 6)
                fault("a mixer gate not closed five seconds after it opened", m);
            mixerOpen = false;
            break;
        }
        }
    }

    void weighed(const QByteArray &m)
    {
        struct Dose {
            const char *unit;
            Dispenser dispenser;
            int full;
        };
        static const Dose kinds[] = {{"кГ ЦЕМЕНТА", Cement, 110}, {"кГ ВОДЫ + ДОБАВКИ", Water, 160},
            {"кГ ИНЕРТНЫХ компонентов", Inert, 2600}};
        for (const Dose &d : kinds) {
            if (!m.endsWith(d.unit))
                continue;
            const int weight = m.mid(19).chopped(qsizetype(qstrlen(d.unit))).toInt();
            // A cement stop at an empty bunker reads what was on the scale;
            // the line after next says so, and the count is taken back.
            if (weight != d.full && d.dispenser != Cement)
                fault("a dose of the wrong weight", m);
            ++doses[d.dispenser];
            ++dosesOfLoad[d.dispenser];
            if (d.dispenser == Cement) {
                lastCementWasFull = true;
                cementWeightBefore = std::exchange(cementWeight, weight);
            }
            return;
        }
        fault("a weighing of no dispenser", m);
    }

    enum class Kind {
        Ignored,
        EmptyBunker,
        Restart,
        LoadStart,
        CementDischarged,
        WaterDischarged,
        InertDischarged,
        MixerOpen,
        MixerClose
    };
    // Every message of the automatic cycle with the operator's answer to an
    // empty bunker; the ones that mark a step of the cycle are counted.
    inline static const std::map<QByteArray, Kind> Kinds{
        {"Нажата кнопка ОБЩИЙ ПУСК.", Kind::Ignored},
        {"Вкл.терминал ЦЕМЕНТ.", Kind::Ignored},
        {"Вкл.терминал ВОДА/ДОБАВКИ.", Kind::Ignored},
        {"Вкл.терминал ИНЕРТНЫХ компонентов.", Kind::Ignored},
        {"Откл. терминал ЦЕМЕНТ", Kind::Ignored},
        {"Откл. терминал ВОДА/ДОБАВКИ.", Kind::Ignored},
        {"Откл. терминал ИНЕРТНЫХ компонентов", Kind::Ignored},
        {"Откр.задвижка терминала ВОДА/ДОБАВКИ.", Kind::Ignored},
        {"Вкл.весовой тр-р ИНЕРТНЫХ компонентов.", Kind::Ignored},
        {"Закр.задвижка терминала ЦЕМЕНТ", Kind::Ignored},
        {"Закр.задвижка терминала ВОДА/ДОБАВКИ.", Kind::Ignored},
        {"Выкл.весовой тр-р ИНЕРТНЫХ компонентов", Kind::Ignored},
        {"Откл. весовой тр-р ИНЕРТНЫХ компонентов ", Kind::Ignored},
        {"НЕТ ЦЕМЕНТА", Kind::EmptyBunker},
        {"Вкл. терминал ЦЕМЕНТ(руч.режим)", Kind::Restart},
        {"Откр.задвижка терминала ЦЕМЕНТ.", Kind::LoadStart},
        {"Вкл. терминал ЦЕМЕНТ", Kind::CementDischarged},
        {"Вкл. терминал ВОДА/ДОБАВКИ.", Kind::WaterDischarged},
        {"Вкл. терминал ИНЕРТНЫХ компонентов ", Kind::InertDischarged},
        {"Откр.задвижка СМЕСИТЕЛЯ", Kind::MixerOpen},
        {"Закр.задвижка СМЕСИТЕЛЯ", Kind::MixerClose},
    };

    qint64 lineNumber = 0;
    std::array<int, DispenserCount> dosesOfLoad{};
    std::array<int, DispenserCount> dischargedOfLoad{};
    int loadsOfBatch = 0;
    bool mixerOpen = false;
    bool lastCementWasFull = false;
    int cementWeight = 0; // of the latest cement dose
    int cementWeightBefore = 0;
    int openedAt = 0;
};

struct SimRun {
    JournalTally tally;
    long peakKb = -1;
    int status = -1;
    double seconds = 0;
};

// The runner's peak resident memory so far (VmHWM), 0 once it has gone. Its
// own figure, unlike the one wait4 gives: a spawned child is counted with the
// peak of the memory it shared with this process until it ran the runner.
long peakResidentKb(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs rbu-sim on the script, reading its output through a pipe as it comes
// (a month's journal is tens of megabytes) and the runner's peak memory as
// it goes.
SimRun runSim(const QString &scriptPath)
{
    SimRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const QByteArray sim = RBU_SIM;
    const QByteArray script = QFile::encodeName(scriptPath);
    QByteArray locale = "--locale=ru_RU";
    QByteArray start = "--start=2026-12-14T00:00:00";
    std::array<char *, 5> argv{const_cast<char *>(sim.constData()), locale.data(), start.data(),
        const_cast<char *>(script.constData()), nullptr};
    // Local time without daylight saving: every day is 86,400 ticks.
    QByteArrayList env{"TZ=UTC"};
    for (char **e = environ; *e; ++e)
        if (qstrncmp(*e, "TZ=", 3) != 0)
            env << *e;
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    const int spawned
        = posix_spawn(&child, sim.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    std::FILE *stream = fdopen(out[0], "r");
    if (!stream) {
        // Nothing read: rbu-sim ends on the closed pipe, and the run's
        // status stays unknown, which no run passes with.
        close(out[0]);
        waitpid(child, nullptr, 0);
        return run;
    }
    char *buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    qint64 lines = 0;
    while ((length = getline(&buffer, &capacity, stream)) > 0) {
        run.tally.take(QByteArray(buffer, length - (buffer[length - 1] == '\n' ? 1 : 0)));
        if (++lines % 4096 == 0)
            run.peakKb = std::max(run.peakKb, peakResidentKb(child));
    }
    run.peakKb = std::max(run.peakKb, peakResidentKb(child));
    std::free(buffer);
    std::fclose(stream);

    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    return run;
}

// The script written to `path`, then run through rbu-sim. A script that
// cannot be written leaves the run's status unknown.
SimRun runScript(const AutomaticScript &script, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.text) != script.text.size())
        return {};
    file.close();
    return runSim(path);
}

} // namespace

class MonthThroughSim : public QObject
{
    Q_OBJECT

private slots:
    void automaticRun_data();
    void automaticRun();
    void peakMemoryDoesNotGrow();
};

void MonthThroughSim::automaticRun_data()
{
    QTest::addColumn<int>("ticks");
    QTest::newRow("a day") << TicksPerDay;
    QTest::newRow("a week") << TicksPerWeek;
    // The month and the year run in the long mode only.
    if (longMode()) {
        QTest::newRow("a month") << TicksPerMonth;
        QTest::newRow("a year") << 365 * TicksPerDay;
    }
}

void MonthThroughSim::automaticRun()
{
    QFETCH(int, ticks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const AutomaticScript script = automaticScript(ticks);
    const SimRun run = runScript(script, dir.filePath(u"automatic.rbu"_s));
    QCOMPARE(run.status, 0);
    const JournalTally &t = run.tally;
    QVERIFY2(t.faults.isEmpty(), qPrintable(t.faults.join(u'\n')));

    bool ok = true;
    const auto get = [&t, &ok](const char *name) { return t.reading(name, &ok); };
    const int batches = get("BatchCount");
    const std::array<int, DispenserCount> weighings{
        get("PlumpCount[1]"), get("PlumpCount[2]"), get("PlumpCount[3]")};
    const int loadsInMixer = get("PlumpCount[4]");
    const std::array<int, DispenserCount> ready{
        get("DoseReady[1]"), get("DoseReady[2]"), get("DoseReady[3]")};
    const int inertDischarging = get("Unloading[3]");
    const int mixerOpen = get("MixerBoltTimed");
    QCOMPARE(get("AutoRegim"), 1);
    QCOMPARE(t.readings.size(), qsizetype(std::size(FinalReadings)));
    QVERIFY(ok);

    // The journal's lines, as the console counts them.
    QCOMPARE(qint64(get("MemoJournal.Lines.Count")), t.lines);
    // Every batch shipped is one mixer close; the counts since the last one
    // are what the console reads back.
    QCOMPARE(qint64(batches), t.mixerCloses);
    QCOMPARE(t.mixerOpens, t.mixerCloses + mixerOpen);
    QCOMPARE(t.loadsDelivered, 2 * qint64(batches) + loadsInMixer);
    QCOMPARE(t.loadsStarted, t.loadsDelivered + inertDischarging);
    for (std::size_t d = 0; d < DispenserCount; ++d) {
        QCOMPARE(t.discharged[d], 2 * qint64(batches) + weighings[d]);
        QCOMPARE(t.doses[d], t.discharged[d] + ready[d]);
    }
    // Each empty bunker met was answered, as the script says.
    QCOMPARE(t.emptyBunkers, qint64(script.emptyBunkers));
    QCOMPARE(t.restarts, t.emptyBunkers - t.emptyAtFullDose);
    // The inert dispenser sets the pace: 26 ticks filling and 14 discharging
    // make 40 a load, 80 a batch; the first mixer close falls on tick 86.
    QCOMPARE(batches, (ticks - 86) / 80 + 1);

    QVERIFY(run.peakKb > 0);
    qInfo("%d ticks: %.2f s; %d batches, %lld loads, doses %lld/%lld/%lld (cement/water/inert), "
          "%lld empty bunkers (%lld at a full dose); journal %lld lines, %lld bytes; rbu-sim peak "
          "RSS %ld kB",
        ticks, run.seconds, batches, t.loadsDelivered, t.doses[Cement], t.doses[Water],
        t.doses[Inert], t.emptyBunkers, t.emptyAtFullDose, t.lines, t.bytes, run.peakKb);
}

// The runner keeps nothing that grows with the run: the journal goes out as it
// is written. The longest run of the mode (a week, or a year in the long
// mode) peaks within a small margin of a day's run.
void MonthThroughSim::peakMemoryDoesNotGrow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int longest = longMode() ? 365 * TicksPerDay : TicksPerWeek;
    const SimRun day = runScript(automaticScript(TicksPerDay), dir.filePath(u"day.rbu"_s));
    const SimRun run = runScript(automaticScript(longest), dir.filePath(u"longest.rbu"_s));
    QCOMPARE(day.status, 0);
    QCOMPARE(run.status, 0);
    QVERIFY(day.peakKb > 0);
    const long margin = 2048 + day.peakKb / 20; // 2 MB and 5 %
    QVERIFY2(run.peakKb <= day.peakKb + margin,
        qPrintable(u"%1 ticks: peak %2 kB against %3 kB for a day"_s.arg(longest)
                       .arg(run.peakKb)
                       .arg(day.peakKb)));
}

QTEST_GUILESS_MAIN(MonthThroughSim)
#include "tst_monthsim.moc"

// The grading rules, each kind of criterion on hand-made recordings: what it
// measures, the points the rule gives for it and the moment it names; where
// the graded span ends; how points, critical criteria and grades make the
// verdict; and recordings that are cut, damaged or none.
#include "grader.h"
#include "recordings.h"
#include "sheet.h"

#include "scenario.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace rbu::grade;

namespace
{

// The first line of every hand-made recording; its clock and offset give each moment's clock
// reading, 08:01:59 at t = 119 s.
const QString StartAt = u"startat 2026-12-15T08:00:00.000+03:00 ru_RU"_s;

// A recording written line by line, run alongside through the runner so
// that "untilalarm" can tick until the plant's empty-bunker alarm stands,
// as the core's own facts tell it.
class Script
{
public:
    // The runner's output is thrown away into /dev/null ("e" closes it on exec). Its own start
    // clock and C locale are fixed here; the StartAt line is then executed like every other line.
    explicit Script(const QStringList &lines)
        : discard(std::fopen("/dev/null", "we")),
          runner(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QLocale::c(), discard)
    {
        add(StartAt);
        for (const QString &line : lines) {
            // "untilalarm" never reaches the recording: it becomes as many plain tick lines as the
            // plant needs, so it suits only scripts in which the alarm does come.
            if (line == u"untilalarm") {
                while (!runner.console().facts().cementAlarm())
                    add(u"tick"_s);
            } else {
                add(line);
            }
        }
    }
    // The script owns the open file; a copy would close it a second time.
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;
    ~Script() { std::fclose(discard); }

    const QByteArray &bytes() const { return text; }

private:
    // Each line is recorded and executed together, so a script line the runner refuses stops the
    // tests at once instead of giving a recording that fails to grade for an unrelated reason.
    void add(const QString &line)
    {
        text += line.toUtf8() + '\n';
        if (const auto error = runner.execute(line))
            qFatal("the test's script is wrong: %s: %s", qPrintable(line), qPrintable(*error));
    }

    // Declared before runner, which is built with it: members are initialised in this order.
    std::FILE *discard;
    rbu::sim::ScenarioRunner runner;
    QByteArray text;
};

// A whole exercise around the given criteria. The limit of 600 s is added only when top sets none,
// so a row can shorten it. Grading passes at 50 % and marks 5 from 90 %, 3 from 50 %, 2 below.
QString exerciseText(const QStringList &criteria, const QString &top = {})
{
    QString text = uR"(format = "rbu-exercise/1"
id = "test"
revision = 1
title = "Проба"
briefing = ""
)"_s;
    text += top.contains(u"time_limit_s"_s) ? QString() : u"time_limit_s = 600\n"_s;
    text += top + u'\n';
    for (const QString &c : criteria)
        text += u"[[criterion]]\n"_s + c + u'\n';
    text += uR"([grading]
pass_percent = 50
grades = [ { min = 90, mark = "5" }, { min = 50, mark = "3" }, { min = 0, mark = "2" } ]
)"_s;
    return text;
}

Exercise exerciseOf(const QStringList &criteria, const QString &top = {})
{
    auto read = parseExercise(exerciseText(criteria, top).toUtf8(), u"test.toml"_s);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        qFatal("the test's exercise is wrong: %s", qPrintable(error->message(u"test.toml"_s)));
    return std::get<Exercise>(std::move(read));
}

// Truncate, so a file left by an earlier write never adds stray lines.
QString writeRecording(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(u"run.rbu"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The recording is graded before dir goes out of scope and removes it; the file is named run.rbu,
// which the problem messages must name.
std::variant<RunScore, RecordingProblem> grade(const Exercise &exercise, const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = writeRecording(dir, bytes);
    return gradeRecording(exercise, {path, u"run"_s});
}

RunScore graded(const Exercise &exercise, const QByteArray &bytes)
{
    auto result = grade(exercise, bytes);
    if (const auto *problem = std::get_if<RecordingProblem>(&result))
        qFatal("not graded: %s", qPrintable(problem->message));
    return std::get<RunScore>(std::move(result));
}

// 40 points, full up to a 10 s answer, none from 30 s.
const QString Alarm = u"id = \"alarm\"\ntitle = \"Ответ\"\nkind = \"alarm_response\"\n"
                      "points = 40\ntarget_s = 10\nlimit_s = 30\n"_s;
// Begins when the automatic mode is on; stop then start within 30 s.
const QString Order = u"id = \"order\"\ntitle = \"Стоп и пуск\"\nkind = \"sequence\"\npoints = 20\n"
                      "after = \"AutoRegim == true\"\n"
                      "steps = [\"click StopPanel\", \"click StartingPanel\"]\nwithin_s = 30\n"_s;
// Each forbidden press, a tare or a press the console refused, takes 4 of the 10 points.
const QString Clean = u"id = \"clean\"\ntitle = \"Чисто\"\nkind = \"forbidden\"\npoints = 10\n"
                      "actions = [\"click CementTaraPanel\", \"not-delivered\"]\npenalty = 4\n"_s;
// Dispenser 1 (cement), 110 kg within 105 to 115.
const QString CementDose = u"id = \"dose\"\ntitle = \"Доза\"\nkind = \"deviation\"\npoints = 20\n"
                           "dispenser = 1\ntarget_kg = 110\ntolerance_kg = 5\n"_s;

// The condition goes into a single-quoted TOML string, so the double quotes inside a condition
// need no escaping.
QString reach(const QString &condition, double within)
{
    return u"id = \"reach\"\ntitle = \"Цель\"\nkind = \"reach\"\npoints = 30\ncondition = '%1'\n"
           "within_s = %2\n"_s.arg(condition)
               .arg(within);
}

QString keep(const QString &condition, double share)
{
    return u"id = \"keep\"\ntitle = \"Держать\"\nkind = \"keep\"\npoints = 10\ncondition = '%1'\n"
           "min_fraction = %2\n"_s.arg(condition)
               .arg(share);
}

} // namespace

class TestGrader : public QObject
{
    Q_OBJECT

private slots:
    void criterion_data();
    void criterion();
    void gradedSpanEnds_data();
    void gradedSpanEnds();
    void verdict_data();
    void verdict();
    void momentOfARecordingAtTheWindow();
    void recordingsNotGraded_data();
    void recordingsNotGraded();
    void cutRecordingGradedToItsCut();
    void startAndEventsCarried_data();
    void startAndEventsCarried();
};

void TestGrader::criterion_data()
{
    // A moment of -1 leaves the moment unchecked, for rows whose moment depends on which alarm
    // counts.
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<double>("moment");
    QTest::addColumn<int>("mistakes");

    const QString start = u"click StartingPanel"_s;
    const QString toBunker2 = u"click CmntBunk2LavelPanel"_s;
    const QString toBunker1 = u"click CmntBunk1LavelPanel"_s;
    const QString cement = u"click CementStartPanel"_s;
    // The automatic cycle runs bunker 1 empty at its 119th tick.
    const auto answeredAfter = [&](int seconds) {
        return QStringList{
            start, u"untilalarm"_s, u"tick %1"_s.arg(seconds), toBunker2, cement, u"tick 3"_s};
    };
    // Full points up to 10 s, none from 30 s, a straight line between.
    QTest::newRow("alarm answered within the target")
        << Alarm << answeredAfter(5) << 40.0 << u"худший ответ 5 с, тревог: 1"_s << 119.0 << 0;
    // 20 s answer: 40 × (30 − 20) / (30 − 10) = 20 points.
    QTest::newRow("alarm answered between target and limit")
        << Alarm << answeredAfter(20) << 40.0 * (30 - 20) / (30 - 10) << u"худший ответ 20 с"_s
        << 119.0 << 1;
    QTest::newRow("alarm answered at the limit")
        << Alarm << answeredAfter(30) << 0.0 << u"худший ответ 30 с"_s << 119.0 << 1;
    QTest::newRow("alarm never answered")
        << Alarm << QStringList{start, u"untilalarm"_s, u"tick 31"_s} << 0.0
        << u"худший ответ 31 с, тревог: 1, не снята к концу"_s << 119.0 << 1;
    // Only 4 s at the end, so the points stay full, but an alarm still open is a mistake.
    QTest::newRow("alarm open, young at the end")
        << Alarm << QStringList{start, u"untilalarm"_s, u"tick 4"_s} << 40.0
        << u"худший ответ 4 с, тревог: 1, не снята к концу"_s << 119.0 << 1;
    // A start on the empty bunker runs it out again: the alarm stands on.
    QTest::newRow("alarm: the start on the empty bunker answers nothing")
        << Alarm
        << QStringList{start, u"untilalarm"_s, u"tick 2"_s, cement, u"tick 10"_s, toBunker2, cement,
               u"tick 1"_s}
        << 40.0 * (30 - 12) / (30 - 10) << u"худший ответ 12 с"_s << 119.0 << 1;
    // The first alarm answered after 4 s, the second after 16 s.
    const QStringList twoAlarms{start, u"untilalarm"_s, u"tick 4"_s, toBunker2, cement,
        u"untilalarm"_s, u"tick 16"_s, toBunker1, cement, u"tick 1"_s};
    // Worst 16 s: 40 × 14 / 20 = 28 points; the mean of 4 and 16 is 10 s, right at the target, so
    // full points.
    QTest::newRow("alarms: the worst of two") << Alarm << twoAlarms << 40.0 * (30 - 16) / (30 - 10)
                                              << u"худший ответ 16 с, тревог: 2"_s << -1.0 << 1;
    QTest::newRow("alarms: the mean of two") << Alarm + u"aggregate = \"mean\"\n"_s << twoAlarms
                                             << 40.0 << u"в среднем 10 с, тревог: 2"_s << -1.0 << 1;
    // With no alarm the moment is the span's end, 60 s.
    QTest::newRow("no alarm") << Alarm << QStringList{start, u"tick 60"_s} << 40.0
                              << u"тревог НЕТ ЦЕМЕНТА не было"_s << 60.0 << 0;

    // Full points for the steps in order with nothing between, half with a
    // detour, none when a step is missing in time.
    const QString stop = u"click StopPanel"_s;
    // The span begins at once with the start, stop at 5 s and start again at 8 s; the moment is
    // the beginning, 0 s.
    QTest::newRow("steps in order")
        << Order << QStringList{start, u"tick 5"_s, stop, u"tick 3"_s, start, u"tick 1"_s} << 20.0
        << u"по порядку, за 8 с"_s << 0.0 << 0;
    // The bunker press between the steps halves the points; its moment, 5 s, is named.
    QTest::newRow("steps with a detour")
        << Order << QStringList{start, u"tick 5"_s, toBunker2, stop, u"tick 3"_s, start} << 10.0
        << u"с отступлением, за 8 с"_s << 5.0 << 1;
    // A refused press counts as a detour whether the window wrote it as a comment or the script
    // made it.
    QTest::newRow("steps with a refused press recorded at the window")
        << Order
        << QStringList{start, u"tick 5"_s, u"# not delivered: click StopCyclePanel"_s, stop,
               u"tick 3"_s, start}
        << 10.0 << u"с отступлением"_s << 5.0 << 1;
    QTest::newRow("steps with a refused press of the script")
        << Order
        << QStringList{start, u"tick 6"_s, u"click StopCyclePanel"_s, stop, u"tick 3"_s, start}
        << 10.0 << u"с отступлением"_s << 6.0 << 1;
    // The start comes at 45 s, past the 30 s window: the moment is the window's end, 30 s.
    QTest::newRow("a step too late")
        << Order << QStringList{start, u"tick 5"_s, stop, u"tick 40"_s, start} << 0.0
        << u"шагов выполнено: 1 из 2"_s << 30.0 << 1;
    // Nothing starts the automatic mode; the moment is the span's end, 10 s.
    QTest::newRow("steps never begun") << Order << QStringList{u"tick 5"_s, cement, u"tick 5"_s}
                                       << 0.0 << u"начало не наступило"_s << 10.0 << 1;
    QTest::newRow("steps after a journal line")
        << u"id = \"switch\"\ntitle = \"Смена\"\nkind = \"sequence\"\npoints = 20\n"
           "after = \"journal: НЕТ ЦЕМЕНТА\"\n"
           "steps = [\"click CmntBunk2LavelPanel\", \"click CementStartPanel\"]\nwithin_s = 10\n"_s
        << answeredAfter(2) << 20.0 << u"по порядку, за 2 с"_s << 119.0 << 0;
    // The press at 0 s comes before "t >= 10" holds, so nothing counts; the window closes at 15 s.
    QTest::newRow("a step before the start counts not")
        << u"id = \"late\"\ntitle = \"Пуск\"\nkind = \"sequence\"\npoints = 20\nafter = \"t >= "
           u"10\"\n"
           "steps = [\"click CementStartPanel\"]\nwithin_s = 5\n"_s
        << QStringList{cement, u"tick 12"_s, u"click CementBoltInPanel"_s, u"tick 10"_s} << 0.0
        << u"шагов выполнено: 0 из 1"_s << 15.0 << 2;

    // The first batch leaves the mixer at the cycle's 86th tick.
    QTest::newRow("reached in time")
        << reach(u"BatchCount >= 1"_s, 100) << QStringList{start, u"tick 90"_s} << 30.0
        << u"за 86 с"_s << 86.0 << 0;
    // Reached at 86 s but due by 80 s: no points, the moment is the deadline.
    QTest::newRow("reached late") << reach(u"BatchCount >= 1"_s, 80)
                                  << QStringList{start, u"tick 90"_s} << 0.0 << u"за 86 с"_s << 80.0
                                  << 1;
    // Not reached before the recording ends, at 50 s, which becomes the moment.
    QTest::newRow("never reached")
        << reach(u"BatchCount >= 1"_s, 80) << QStringList{start, u"tick 50"_s} << 0.0
        << u"не достигнуто"_s << 50.0 << 1;
    QTest::newRow("reached on the clock")
        << reach(u"t >= 5"_s, 10) << QStringList{u"tick 7"_s} << 30.0 << u"за 5 с"_s << 5.0 << 0;
    QTest::newRow("reached on two terms")
        << reach(u"Weight[1] >= 50 and Dosing[1] == false"_s, 30)
        << QStringList{cement, u"tick 5"_s, u"click CementStopPanel"_s, u"tick 10"_s} << 30.0
        << u"за 5 с"_s << 5.0 << 0;

    // The penalty for each, down to none.
    QTest::newRow("nothing forbidden")
        << Clean << QStringList{cement, u"tick 12"_s} << 10.0 << u"нарушений: 0"_s << 12.0 << 0;
    // 10 − 4 = 6 points.
    QTest::newRow("one forbidden press")
        << Clean << QStringList{cement, u"tick 12"_s, u"click CementTaraPanel"_s} << 6.0
        << u"нарушений: 1"_s << 12.0 << 1;
    // The tare press, the refused press as the window writes it and the one the script makes: 3 ×
    // 4 = 12, held at 0.
    QTest::newRow("three forbidden presses")
        << Clean
        << QStringList{cement, u"tick 12"_s, u"click CementTaraPanel"_s, u"tick 1"_s,
               u"# not delivered: click StopCyclePanel"_s, u"click StopCyclePanel"_s}
        << 0.0 << u"нарушений: 3"_s << 12.0 << 3;

    // Every manual dose within the tolerance, or none of the points.
    QTest::newRow("a full manual dose")
        << CementDose << QStringList{cement, u"tick 12"_s} << 20.0 << u"110 кГ"_s << 11.0 << 0;
    // 60 kg lies below 105, so all 20 points go.
    QTest::newRow("a dose stopped early")
        << CementDose << QStringList{cement, u"tick 6"_s, u"click CementStopPanel"_s, u"tick 1"_s}
        << 0.0 << u"60 кГ"_s << 6.0 << 1;
    // The first dose is full; the second stops at 50 kg, and one bad dose costs everything.
    QTest::newRow("the worst of two doses")
        << CementDose
        << QStringList{cement, u"tick 12"_s, u"click CementBoltInPanel"_s, u"tick 7"_s,
               u"click CementBoltOutPanel"_s, cement, u"tick 5"_s, u"click CementStopPanel"_s}
        << 0.0 << u"доз: 2, худшая 50 кГ"_s << 24.0 << 1;
    QTest::newRow("no dose") << CementDose << QStringList{u"tick 5"_s} << 0.0
                             << u"ручной дозы не было"_s << 5.0 << 1;
    QTest::newRow("automatic doses are no manual dose")
        << CementDose << QStringList{start, u"tick 30"_s} << 0.0 << u"ручной дозы не было"_s << 30.0
        << 1;
    // Dispenser 2 (water) to 160 kg, reached at 16 s.
    QTest::newRow("a water dose") << QString(CementDose)
                                         .replace(u"dispenser = 1"_s, u"dispenser = 2"_s)
                                         .replace(u"target_kg = 110"_s, u"target_kg = 160"_s)
                                  << QStringList{u"click WaterStartPanel"_s, u"tick 17"_s} << 20.0
                                  << u"160 кГ"_s << 16.0 << 0;

    // The share of the span's time: the scale fills for 11 s of 20.
    QTest::newRow("kept long enough")
        << keep(u"Dosing[1] == true"_s, 0.5) << QStringList{cement, u"tick 20"_s} << 10.0
        << u"55 % времени"_s << 11.0 << 1;
    QTest::newRow("kept too short")
        << keep(u"Dosing[1] == true"_s, 0.6) << QStringList{cement, u"tick 20"_s} << 0.0
        << u"55 % времени"_s << 11.0 << 1;
    // Conditions may test a panel's caption or colour, not only plant values.
    QTest::newRow("a caption kept")
        << keep(u"CementWghtHeadPanel.Caption == \"ЦЕМЕНТ\""_s, 1) << QStringList{u"tick 5"_s}
        << 10.0 << u"100 % времени"_s << 5.0 << 0;
    QTest::newRow("a colour kept")
        << keep(u"MotorM1Shape.Brush.Color != clLime"_s, 1) << QStringList{u"tick 5"_s} << 10.0
        << u"100 % времени"_s << 5.0 << 0;
}

void TestGrader::criterion()
{
    QFETCH(QString, criterion);
    QFETCH(QStringList, script);
    QFETCH(double, points);
    QFETCH(QString, measured);
    QFETCH(double, moment);
    QFETCH(int, mistakes);

    const Exercise exercise = exerciseOf({criterion});
    const Script recording(script);
    const RunScore run = graded(exercise, recording.bytes());
    QCOMPARE(run.criteria.size(), 1U);
    const CriterionScore &score = run.criteria.front();
    QCOMPARE(score.points, points);
    // A criterion fails exactly when it earns no points.
    QCOMPARE(score.failed(), points == 0);
    // A prefix only: the figure may be followed by more, such as an alarm count.
    QVERIFY2(score.measured.startsWith(measured), qPrintable(score.measured));
    if (moment >= 0)
        QCOMPARE(score.at.seconds(), moment);
    QCOMPARE(int(score.mistakes.size()), mistakes);
    // Every mistake is a moment of the span, and names the criterion.
    for (const Mistake &m : score.mistakes) {
        QCOMPARE(m.criterion, score.criterion->id);
        // Inclusive at both ends, since a mistake may fall on the span's last moment.
        QVERIFY(m.at.ms >= run.start.ms && m.at.ms <= run.end.ms);
    }
}

void TestGrader::gradedSpanEnds_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("points");
    // The cement scale reaches its full dose at the 11th tick.
    QTest::newRow("when end_when first holds")
        << u"end_when = \"t >= 10\""_s << 10.0 << u"выполнено условие t >= 10"_s << 0.0;
    QTest::newRow("end_when after the dose")
        << u"end_when = \"Dosing[1] == false and Weight[1] > 0\""_s << 11.0
        << u"выполнено условие Dosing[1] == false and Weight[1] > 0"_s << 30.0;
    // 8.5 s falls between ticks; the span ends at the limit itself, not at the next tick.
    QTest::newRow("at the time limit")
        << u"time_limit_s = 8.5"_s << 8.5 << u"истекло время, 8.5 с"_s << 0.0;
    QTest::newRow("the limit on a tick")
        << u"time_limit_s = 20"_s << 20.0 << u"истекло время, 20 с"_s << 30.0;
    // No end_when, and the default 600 s outlasts the 20 s recorded.
    QTest::newRow("with the recording")
        << QString() << 20.0 << u"запись кончилась раньше"_s << 30.0;
}

void TestGrader::gradedSpanEnds()
{
    QFETCH(QString, top);
    QFETCH(double, end);
    QFETCH(QString, reason);
    QFETCH(double, points);
    // The 110 kg of cement arrives at 11 s, earning 30 points only if the span lasts that long.
    const Exercise exercise = exerciseOf({reach(u"Weight[1] >= 110"_s, 60)}, top);
    const Script recording({u"click CementStartPanel"_s, u"tick 20"_s});
    const RunScore run = graded(exercise, recording.bytes());
    QCOMPARE(run.end.seconds(), end);
    QCOMPARE(run.endReason, reason);
    QCOMPARE(run.criteria.front().points, points);
}

void TestGrader::verdict_data()
{
    QTest::addColumn<bool>("critical");
    QTest::addColumn<QString>("penalty");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("passed");
    // A reach of 30 points missed, beside ten points of forbidden presses
    // (one tare made) and forty of an alarm that never came.
    QTest::newRow("above the pass mark")
        << false << u"0"_s << u"50"_s << 50.0 / 80 * 100 << u"3"_s << true;
    // Exactly at pass_percent still passes, and 50 % still earns mark 3.
    QTest::newRow("at the pass mark")
        << false << u"10"_s << u"50"_s << 40.0 / 80 * 100 << u"3"_s << true;
    // 62.5 % is short of 70: failed, though the mark is still 3.
    QTest::newRow("below the pass mark")
        << false << u"0"_s << u"70"_s << 50.0 / 80 * 100 << u"3"_s << false;
    // A failed critical criterion forces the lowest mark and a fail whatever the percent.
    QTest::newRow("a critical criterion failed")
        << true << u"0"_s << u"50"_s << 50.0 / 80 * 100 << u"2"_s << false;
}

void TestGrader::verdict()
{
    QFETCH(bool, critical);
    QFETCH(QString, penalty);
    QFETCH(QString, pass);
    QFETCH(double, percent);
    QFETCH(QString, mark);
    QFETCH(bool, passed);
    // No automatic start in the script, so no batch ever leaves and the reach always fails.
    QString missed = reach(u"BatchCount >= 1"_s, 10);
    if (critical)
        missed += u"critical = true\n"_s;
    const QString text = exerciseText(
        {missed, QString(Clean).replace(u"penalty = 4"_s, u"penalty = "_s + penalty), Alarm})
                             .replace(u"pass_percent = 50"_s, u"pass_percent = "_s + pass);
    const Exercise exercise = std::get<Exercise>(parseExercise(text.toUtf8(), u"test.toml"_s));
    const Script recording({u"click CementStartPanel"_s, u"tick 12"_s, u"click CementTaraPanel"_s});
    const RunScore run = graded(exercise, recording.bytes());
    QCOMPARE(run.max, 80.0);
    QCOMPARE(run.percent, percent);
    QCOMPARE(run.mark, mark);
    QCOMPARE(run.passed, passed);
    QCOMPARE(run.criticalFailed, critical ? QStringList{u"reach"_s} : QStringList{});
}

// A recording as the window writes it: the moment of the empty bunker is its
// tick's clock reading and its line, and the sheet's replay command stops
// the replay there.
void TestGrader::momentOfARecordingAtTheWindow()
{
    // Each tick is written as the window writes it: its clock reading and its milliseconds since
    // the start, here 4 ms past each whole second.
    QByteArray bytes = StartAt.toUtf8() + "\nclick StartingPanel\n";
    const QDateTime start
        = QDateTime::fromString(u"2026-12-15T08:00:00.000+03:00"_s, Qt::ISODateWithMs);
    for (int tick = 1; tick <= 130; ++tick) {
        const qint64 ms = tick * 1000 + 4;
        bytes += "tickat "
            + start.addMSecs(ms).toOffsetFromUtc(3 * 3600).toString(Qt::ISODateWithMs).toUtf8()
            + ' ' + QByteArray::number(ms) + '\n';
    }
    const RunScore run = graded(exerciseOf({Alarm}), bytes);
    const CriterionScore &alarm = run.criteria.front();
    QCOMPARE(alarm.at.ms, 119'004);
    QCOMPARE(alarm.at.line, 2 + 119);
    // Whole seconds with the clock: 08:00:00 plus 119.004 s is 08:01:59.
    QCOMPARE(momentText(alarm.at), u"t = 119 с, 08:01:59"_s);
    // The quote in the name is closed, escaped and reopened for the shell, and --until keeps the
    // milliseconds.
    QCOMPARE(replayCommand(u"it's.rbu"_s, alarm.at),
        u"rbu-console --replay 'it'\\''s.rbu' --until 119.004"_s);
    QCOMPARE(run.end.line, 2 + 130);
}

void TestGrader::recordingsNotGraded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    // Each row's expected text is a prefix of the problem.
    const QByteArray start = StartAt.toUtf8() + '\n';
    QTest::newRow("no recording") << QByteArray("click StartingPanel\ntick 3\n")
                                  << u"не запись пульта: первая команда не startat"_s;
    QTest::newRow("empty") << QByteArray() << u"не запись пульта: пуста"_s;
    QTest::newRow("a malformed start") << QByteArray("startat yesterday\n") << u"строка 1: "_s;
    QTest::newRow("a malformed line") << start + "tick 3\ntick x\n"
                                      << u"строка 3: malformed number: x"_s;
    QTest::newRow("a panel that is none") << start + "click NoSuchPanel\n"
                                          << u"строка 2: unknown name: NoSuchPanel"_s;
    QTest::newRow("damaged in the middle") << start + "tick 3\ntick" + QByteArray(1, '\0')
            + "\ntick 2\n" << u"строка 3: cut off or holding a NUL byte"_s;
}

void TestGrader::recordingsNotGraded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    const auto result = grade(exerciseOf({Alarm}), bytes);
    QVERIFY(std::holds_alternative<RecordingProblem>(result));
    const RecordingProblem &problem = std::get<RecordingProblem>(result);
    QVERIFY2(problem.what.startsWith(what), qPrintable(problem.what));
    QVERIFY2(problem.message.contains(u"run.rbu: "_s), qPrintable(problem.message));

    // A file that cannot be opened is a problem of its own, not a crash.
    const auto missing = gradeRecording(exerciseOf({Alarm}), {u"/nonexistent.rbu"_s, u"x"_s});
    QVERIFY(std::get<RecordingProblem>(missing).what.startsWith(u"не читается"_s));
}

// A crash leaves the last line without its newline: the run is graded up to
// the line before, and the sheet says where it was cut.
void TestGrader::cutRecordingGradedToItsCut()
{
    const Script recording({u"click CementStartPanel"_s, u"tick 12"_s});
    const RunScore run = graded(exerciseOf({CementDose}), recording.bytes() + "click CementBoltIn");
    QCOMPARE(run.note, u"запись оборвана на строке 4, оценена до неё"_s);
    QCOMPARE(run.criteria.front().points, 20.0);
    QCOMPARE(run.end.seconds(), 12.0);
}

// An exercise with start conditions and an event: a recording carries the
// start's `set` before its first tick and the event's later, or it is not a
// run of this exercise and is not graded.
void TestGrader::startAndEventsCarried_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("problem"); // none: graded
    // The event's note is accepted as a comment line before its set.
    QTest::newRow("both carried")
        << "set CmntLavel[1] 30\ntick 60\n# Цемент на исходе\nset CmntLavel[2] 5\ntick 2\n"_ba
        << QString();
    QTest::newRow("no start condition")
        << "tick 60\nset CmntLavel[2] 5\n"_ba
        << u"не по упражнению: нет начального условия set CmntLavel[1] 30"_s;
    // A set after the first tick is not a start condition.
    QTest::newRow("the start condition after the first tick")
        << "tick\nset CmntLavel[1] 30\ntick 59\nset CmntLavel[2] 5\n"_ba
        << u"не по упражнению: нет начального условия set CmntLavel[1] 30"_s;
    // Only the exercise's own value counts.
    QTest::newRow("the start condition with another level")
        << "set CmntLavel[1] 31\ntick 60\nset CmntLavel[2] 5\n"_ba
        << u"не по упражнению: нет начального условия set CmntLavel[1] 30"_s;
    QTest::newRow("no event")
        << "set CmntLavel[1] 30\ntick 62\n"_ba
        << u"не по упражнению: нет события (строка 10 упражнения): set CmntLavel[2] 5"_s;
}

void TestGrader::startAndEventsCarried()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, problem);
    const Exercise exercise = exerciseOf({Alarm},
        u"[start]\nset = { \"CmntLavel[1]\" = 30 }\n\n[[event]]\nat_s = 60\n"
        "set = { \"CmntLavel[2]\" = 5 }\nnote = \"Цемент на исходе\"\n"_s);
    QCOMPARE(exercise.events.front().line, 10);
    const auto result = grade(exercise, StartAt.toUtf8() + '\n' + lines);
    if (problem.isEmpty()) {
        if (const auto *notGraded = std::get_if<RecordingProblem>(&result))
            QFAIL(qPrintable(notGraded->message));
        return;
    }
    QVERIFY(std::holds_alternative<RecordingProblem>(result));
    QCOMPARE(std::get<RecordingProblem>(result).what, problem);
}

QTEST_GUILESS_MAIN(TestGrader)
#include "tst_grader.moc"

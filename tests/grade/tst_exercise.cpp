// The exercise file: a whole exercise read with every kind of criterion, and
// malformed ones refused with the line that is wrong and what is wrong with
// it.
#include "exercise.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu::grade;

namespace
{

// A small exercise that reads; each malformed case changes some of its lines.
const QStringList Valid{
    u"format = \"rbu-exercise/1\""_s, // 1
    u"id = \"t\""_s, // 2
    u"revision = 1"_s, // 3
    u"title = \"Проба\""_s, // 4
    u"briefing = \"Коротко\""_s, // 5
    u"time_limit_s = 60"_s, // 6
    u"end_when = \"BatchCount >= 1\""_s, // 7
    u""_s, // 8
    u"[[criterion]]"_s, // 9
    u"id = \"c\""_s, // 10
    u"title = \"Цемент\""_s, // 11
    u"kind = \"reach\""_s, // 12
    u"points = 10"_s, // 13
    u"condition = \"Weight[1] >= 110\""_s, // 14
    u"within_s = 30"_s, // 15
    u""_s, // 16
    u"[grading]"_s, // 17
    u"pass_percent = 50"_s, // 18
    u"grades = [ { min = 50, mark = \"5\" }, { min = 0, mark = \"2\" } ]"_s, // 19
};

// The valid exercise with line N replaced by `text` (which may hold several
// lines, or none).
QByteArray changed(const QList<std::pair<int, QString>> &changes)
{
    // Lines are numbered from 1. A replacement holding newlines pushes the lines after it down. An
    // empty replacement leaves a blank line, so later numbers stay where they were.
    QStringList lines = Valid;
    for (const auto &[line, text] : changes)
        lines[line - 1] = text;
    // Join with '\n' and finish with a newline, so the last line is complete TOML.
    return lines.join(u'\n').toUtf8() + '\n';
}

QString alarmCriterion(const QString &extra)
{
    return u"kind = \"alarm_response\"\npoints = 10\ntarget_s = 10\nlimit_s = 30\n"_s + extra;
}

using Changes = QList<std::pair<int, QString>>;

} // namespace

class TestExercise : public QObject
{
    Q_OBJECT

private slots:
    void everyKindRead();
    void theValidOneReads();
    void malformedRefusedWithItsLine_data();
    void malformedRefusedWithItsLine();
    void missingFileNamed();
    void startAndEventsRead();
};

// The base every malformed row changes, so each refusal comes from that row's change alone.
void TestExercise::theValidOneReads()
{
    const auto read = parseExercise(changed({}), u"exercise.toml"_s);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        QFAIL(qPrintable(error->message(u"exercise.toml"_s)));
}

void TestExercise::everyKindRead()
{
    // By TOML rules the briefing's multi-line string drops the newline right after the opening
    // quotes and keeps the final one. The literal single-quoted end_when can hold double quotes
    // inside it.
    const QByteArray text = R"(format = "rbu-exercise/1"
id = "every-kind"
revision = 3
title = "Все виды"
briefing = """
Две строки
инструктажа.
"""
time_limit_s = 300.5
end_when = 'BatchCount >= 3 and CementWghtHeadPanel.Caption != "Нет продукта"'

[[criterion]]
id = "alarm"
title = "Ответ"
kind = "alarm_response"
points = 40
critical = true
target_s = 10
limit_s = 30
aggregate = "mean"

[[criterion]]
id = "order"
title = "Порядок"
kind = "sequence"
points = 20
after = "journal: НЕТ ЦЕМЕНТА"
steps = ["click CmntBunk2LavelPanel", "click CementStartPanel"]
within_s = 15

[[criterion]]
id = "reach"
title = "Три замеса"
kind = "reach"
points = 10
condition = "BatchCount >= 3"
within_s = 280

[[criterion]]
id = "clean"
title = "Чисто"
kind = "forbidden"
points = 10
actions = ["not-delivered", "click StopPanel", "dblclick RecipeMemo"]
penalty = 2.5

[[criterion]]
id = "dose"
title = "Доза воды"
kind = "deviation"
points = 10
dispenser = 2
target_kg = 160
tolerance_kg = 5

[[criterion]]
id = "keep"
title = "Мотор"
kind = "keep"
points = 10
condition = "MotorM1Shape.Brush.Color == clLime"
min_fraction = 0.9

[grading]
pass_percent = 70
grades = [ { min = 60, mark = "3" }, { min = 90, mark = "5" }, { min = 0, mark = "2" }, { min = 75, mark = "4" } ]
)";
    const auto read = parseExercise(text, u"every.toml"_s);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        QFAIL(qPrintable(error->message(u"every.toml"_s)));
    const Exercise &e = std::get<Exercise>(read);
    QCOMPARE(e.id, u"every-kind"_s);
    QCOMPARE(e.revision, 3);
    QCOMPARE(e.briefing, u"Две строки\nинструктажа.\n"_s);
    QCOMPARE(e.timeLimitS, 300.5);
    QVERIFY(e.endWhen.has_value());
    // The six criteria add up to 40 + 20 + 10 + 10 + 10 + 10, which is 100 points.
    QCOMPARE(e.criteria.size(), 6U);
    QCOMPARE(e.maxPoints(), 100.0);

    const auto &alarm = std::get<AlarmResponse>(e.criteria[0].rule);
    QVERIFY(e.criteria[0].critical);
    QCOMPARE(alarm.aggregate, AlarmResponse::Aggregate::Mean);
    QCOMPARE(alarm.limitS, 30.0);
    const auto &order = std::get<Sequence>(e.criteria[1].rule);
    QVERIFY(!e.criteria[1].critical);
    // The "journal:" prefix and the space after it are stripped, and the journal text is kept as
    // the anchor.
    QCOMPARE(std::get<QString>(order.after), u"НЕТ ЦЕМЕНТА"_s);
    QCOMPARE(order.steps.size(), 2U);
    QCOMPARE(order.steps[1].text(), u"click CementStartPanel"_s);
    const auto &clean = std::get<Forbidden>(e.criteria[3].rule);
    // "not-delivered" is accepted as a forbidden action of its own kind, unlike in a sequence's
    // steps.
    QCOMPARE(clean.actions[0].kind, Press::Kind::NotDelivered);
    QCOMPARE(clean.actions[2].text(), u"dblclick RecipeMemo"_s);
    QCOMPARE(clean.penalty, 2.5);
    QCOMPARE(std::get<Deviation>(e.criteria[4].rule).dispenser, 2);
    QCOMPARE(std::get<Keep>(e.criteria[5].rule).minFraction, 0.9);

    // The grades highest first; a mark by the share of points, the lowest
    // for a run that failed a critical criterion.
    QCOMPARE(e.grades.front().mark, u"5"_s);
    QCOMPARE(e.grades.back().mark, u"2"_s);
    QCOMPARE(e.mark(100, false), u"5"_s);
    // 89.9 is at least 75 but below 90, so the mark is "4".
    QCOMPARE(e.mark(89.9, false), u"4"_s);
    QCOMPARE(e.mark(60, false), u"3"_s);
    QCOMPARE(e.mark(10, false), u"2"_s);
    // A failed critical criterion gives the lowest mark even at 100 percent.
    QCOMPARE(e.mark(100, true), u"2"_s);
}

void TestExercise::malformedRefusedWithItsLine_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");
    // Each row gives the changes, the line the message must name, and a text the message must
    // contain. An empty text matches any message.
    const auto row = [](const char *name, const Changes &changes, int line, const QString &what) {
        QTest::newRow(name) << changes << line << what;
    };
    // clang-format off
    row("a key given twice", {{11, u"title = \"Цемент\"\ntitle = \"Вода\""_s}}, 12, u"title"_s);
    row("a table given twice", {{17, u"[grading]\npass_percent = 50\n[grading]"_s}}, 19, u"grading"_s);
    row("no TOML", {{4, u"title = \"Проба"_s}}, 4, QString());
    row("an unknown kind", {{12, u"kind = \"speed\""_s}}, 12, u"no kind \"speed\""_s);
    row("a kind that is no text", {{12, u"kind = 3"_s}}, 12, u"no kind"_s);
    row("an unknown field at the top", {{6, u"time_limit_s = 60\nlimit = 3"_s}}, 7, u"unknown field limit"_s);
    row("another kind's field", {{15, u"within_s = 30\ntarget_kg = 5"_s}}, 16, u"unknown field target_kg for kind reach"_s);
    row("an unknown field of the grading", {{18, u"pass_percent = 50\npass = 1"_s}}, 19, u"unknown field pass"_s);
    row("an unknown field of a grade", {{19, u"grades = [ { min = 0, mark = \"2\", note = \"x\" } ]"_s}}, 19, u"unknown field note"_s);
    row("a condition on nothing get reads", {{14, u"condition = \"Wieght[1] >= 110\""_s}}, 14, u"Wieght[1] is nothing that get reads"_s);
    row("a bunker that is none", {{14, u"condition = \"CmntLavel[3] >= 1\""_s}}, 14, u"CmntLavel[3] is nothing that get reads"_s);
    row("a property that is none", {{7, u"end_when = \"CementStartPanel.Colour == clRed\""_s}}, 7, u"is nothing that get reads"_s);
    row("a bad operator", {{14, u"condition = \"Weight[1] => 110\""_s}}, 14, u"no operator =>"_s);
    row("a single equals sign", {{14, u"condition = \"Weight[1] = 110\""_s}}, 14, u"no operator ="_s);
    row("no operator", {{14, u"condition = \"Weight[1] 110\""_s}}, 14, u"not EXPR OP VALUE"_s);
    row("a bad second term", {{7, u"end_when = \"BatchCount >= 1 and AutoRegim <> true\""_s}}, 7, u"no operator <>"_s);
    row("a flag ordered", {{14, u"condition = \"AutoRegim > false\""_s}}, 14, u"orders numbers only"_s);
    row("no number", {{14, u"condition = \"Weight[1] >= lots\""_s}}, 14, u"lots is no number"_s);
    row("a flag that is no flag", {{14, u"condition = \"AutoRegim == yes\""_s}}, 14, u"yes is not true or false"_s);
    row("a text without quotes", {{14, u"condition = 'CementWghtHeadPanel.Caption == Нет продукта'"_s}}, 14, u"in double quotes"_s);
    row("a colour that is none", {{14, u"condition = \"MotorM1Shape.Brush.Color == clPink\""_s}}, 14, u"clPink is not a colour"_s);
    row("a condition that is no text", {{14, u"condition = 3"_s}}, 14, u"a condition in quotes expected"_s);
    row("a criterion without points", {{13, QString()}}, 9, u"criterion \"c\": no field points"_s);
    row("a criterion without its kind's field", {{15, QString()}}, 9, u"no field within_s"_s);
    row("no id at the top", {{2, QString()}}, 1, u"no field id"_s);
    row("no grading", {{17, QString()}, {18, QString()}, {19, QString()}}, 1, u"no field grading"_s);
    row("no grades", {{19, QString()}}, 17, u"no field grades"_s);
    row("no criterion", {{9, QString()}, {10, QString()}, {11, QString()}, {12, QString()}, {13, QString()}, {14, QString()}, {15, QString()}}, 1, u"no field criterion"_s);
    row("a negative time limit", {{6, u"time_limit_s = -5"_s}}, 6, u"time_limit_s: -5 is negative"_s);
    row("a negative time to reach", {{15, u"within_s = -1.5"_s}}, 15, u"within_s: -1.5 is negative"_s);
    row("a negative alarm target", {{12, alarmCriterion(QString()).replace(u"target_s = 10"_s, u"target_s = -10"_s)}, {13, QString()}, {14, QString()}, {15, QString()}}, 14, u"target_s: -10 is negative"_s);
    row("no time limit at all", {{6, u"time_limit_s = 0"_s}}, 6, u"must be above 0"_s);
    row("a time that is no number", {{6, u"time_limit_s = \"a minute\""_s}}, 6, u"a number expected"_s);
    row("no points", {{13, u"points = 0"_s}}, 13, u"points: must be above 0"_s);
    row("a limit below the target", {{12, alarmCriterion(QString()).replace(u"limit_s = 30"_s, u"limit_s = 5"_s)}, {13, QString()}, {14, QString()}, {15, QString()}}, 15, u"limit_s: not above target_s"_s);
    row("an unknown aggregate", {{12, alarmCriterion(u"aggregate = \"best\""_s)}, {13, QString()}, {14, QString()}, {15, QString()}}, 16, u"aggregate"_s);
    row("another format", {{1, u"format = \"rbu-exercise/2\""_s}}, 1, u"format"_s);
    row("a revision that is no whole number", {{3, u"revision = 1.5"_s}}, 3, u"revision"_s);
    row("critical that is no flag", {{13, u"points = 10\ncritical = \"yes\""_s}}, 14, u"critical: true or false expected"_s);
    row("a step on no panel", {{14, u"kind = \"sequence\"\nafter = \"t >= 0\"\nsteps = [\"click NoSuchPanel\"]"_s}, {12, QString()}}, 16, u"no panel or menu item NoSuchPanel"_s);
    row("a step that is no click", {{14, u"after = \"t >= 0\"\nsteps = [\"press StartingPanel\"]"_s}, {12, u"kind = \"sequence\""_s}}, 15, u"not click NAME or dblclick NAME"_s);
    row("not-delivered as a step", {{14, u"after = \"t >= 0\"\nsteps = [\"not-delivered\"]"_s}, {12, u"kind = \"sequence\""_s}}, 15, u"not click NAME or dblclick NAME"_s);
    row("no steps", {{14, u"after = \"t >= 0\"\nsteps = []"_s}, {12, u"kind = \"sequence\""_s}}, 15, u"steps: empty"_s);
    row("a journal anchor with no text", {{14, u"after = \"journal:\"\nsteps = [\"click StartingPanel\"]"_s}, {12, u"kind = \"sequence\""_s}}, 14, u"journal: with no text"_s);
    row("a dispenser that is none", {{14, u"dispenser = 4\ntarget_kg = 110\ntolerance_kg = 5"_s}, {12, u"kind = \"deviation\""_s}, {15, QString()}}, 14, u"dispenser"_s);
    row("a share above 1", {{15, u"min_fraction = 2"_s}, {12, u"kind = \"keep\""_s}}, 15, u"min_fraction: above 1"_s);
    row("a pass mark above 100", {{18, u"pass_percent = 120"_s}}, 18, u"above 100"_s);
    row("a grade given twice", {{19, u"grades = [ { min = 50, mark = \"5\" }, { min = 50, mark = \"4\" } ]"_s}}, 19, u"two grades"_s);
    row("a criterion id given twice", {{16, u"[[criterion]]\nid = \"c\"\ntitle = \"x\"\nkind = \"reach\"\npoints = 1\ncondition = \"t >= 1\"\nwithin_s = 1"_s}}, 17, u"a second criterion \"c\""_s);
    row("a criterion that is no table", {{9, u"criterion = 3"_s}, {10, QString()}, {11, QString()}, {12, QString()}, {13, QString()}, {14, QString()}, {15, QString()}}, 9, u"[[criterion]] tables expected"_s);
    row("a field that cannot be set", {{16, u"[start]\nset = { \"Weight[1]\" = 5 }"_s}}, 17, u"set: Weight[1] cannot be set"_s);
    row("a bunker that is none to set", {{16, u"[start]\nset = { \"CmntLavel[3]\" = 5 }"_s}}, 17, u"CmntLavel[3] cannot be set"_s);
    row("a level above the bar", {{16, u"[start]\nset = { \"CmntLavel[1]\" = 80 }"_s}}, 17, u"CmntLavel[1]: a whole number from 1 to 79 expected"_s);
    row("a level below the bar", {{16, u"[start]\nset = { \"CmntLavel[2]\" = 0 }"_s}}, 17, u"from 1 to 79"_s);
    row("a level that is no whole number", {{16, u"[start]\nset = { \"CmntLavel[1]\" = 30.5 }"_s}}, 17, u"from 1 to 79"_s);
    row("a set that is no table", {{16, u"[start]\nset = 30"_s}}, 17, u"set: a table"_s);
    row("an unknown field of the start", {{16, u"[start]\nlevel = 30"_s}}, 17, u"unknown field level"_s);
    // Having neither `at_s` nor `when`, or both, is reported at the `[[event]]` header.
    row("an event at no time", {{16, u"[[event]]\nset = { \"CmntLavel[1]\" = 5 }"_s}}, 16, u"at_s or when expected"_s);
    row("an event at a time and on a condition", {{16, u"[[event]]\nat_s = 5\nwhen = \"t >= 5\"\nset = { \"CmntLavel[1]\" = 5 }"_s}}, 16, u"at_s or when expected"_s);
    row("an event on a condition on nothing", {{16, u"[[event]]\nwhen = \"Wieght[1] >= 5\"\nset = { \"CmntLavel[1]\" = 5 }"_s}}, 17, u"is nothing that get reads"_s);
    row("an event before the start", {{16, u"[[event]]\nat_s = -5\nset = { \"CmntLavel[1]\" = 5 }"_s}}, 17, u"at_s: -5 is negative"_s);
    row("an event that sets nothing", {{16, u"[[event]]\nat_s = 5\nnote = \"x\""_s}}, 16, u"event: no field set"_s);
    row("an unknown field of an event", {{16, u"[[event]]\nat_s = 5\nset = { \"CmntLavel[1]\" = 5 }\nsay = \"x\""_s}}, 19, u"unknown field say"_s);
    // clang-format on
}

// The start conditions and the events: the prelude found from the exercise's
// folder, the fields set in the order written, each event's time or
// condition and note.
void TestExercise::startAndEventsRead()
{
    const auto read = parseExercise(
        changed({{16,
            u"[start]\nprelude = \"warm.rbu\"\nset = { \"CmntLavel[1]\" = 30, \"CmntLavel[2]\" = "
            u"79 }\n"
            "[[event]]\nat_s = 60\nset = { \"CmntLavel[2]\" = 5 }\nnote = \"Цемент на исходе\"\n"
            "[[event]]\nwhen = \"BatchCount >= 1\"\nset = { \"CmntLavel[1]\" = 1 }\n"_s}}),
        u"/courses/week1/exercise.toml"_s);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        QFAIL(qPrintable(error->message(u"exercise.toml"_s)));
    const Exercise &e = std::get<Exercise>(read);
    QCOMPARE(e.start.prelude, u"/courses/week1/warm.rbu"_s);
    QCOMPARE(e.start.settings.size(), 2U);
    QCOMPARE(e.start.settings[0].command(), u"set CmntLavel[1] 30"_s);
    QCOMPARE(e.start.settings[1].command(), u"set CmntLavel[2] 79"_s);
    QCOMPARE(e.events.size(), 2U);
    QCOMPARE(std::get<double>(e.events[0].trigger), 60.0);
    QCOMPARE(e.events[0].settings.front().command(), u"set CmntLavel[2] 5"_s);
    QCOMPARE(e.events[0].note, u"Цемент на исходе"_s);
    // An event keeps the line of its `[[event]]` header, which the window uses in its recorded
    // note.
    QCOMPARE(e.events[0].line, 19);
    QVERIFY(std::holds_alternative<rbu::grade::Condition>(e.events[1].trigger));
    QVERIFY(e.events[1].note.isEmpty());
    // Without them, the plant starts as the console does.
    const auto plain = parseExercise(changed({}), u"exercise.toml"_s);
    QVERIFY(std::get<Exercise>(plain).start.settings.empty());
    QVERIFY(std::get<Exercise>(plain).events.empty());
}

void TestExercise::malformedRefusedWithItsLine()
{
    QFETCH(Changes, changes);
    QFETCH(int, line);
    QFETCH(QString, what);
    const auto read = parseExercise(changed(changes), u"exercise.toml"_s);
    QVERIFY2(std::holds_alternative<ExerciseError>(read), "the exercise was read");
    const ExerciseError &error = std::get<ExerciseError>(read);
    const QString message = error.message(u"exercise.toml"_s);
    // Every message starts with "file:line: ", followed by what is wrong.
    QVERIFY2(message.startsWith(u"exercise.toml:%1: "_s.arg(line)), qPrintable(message));
    QVERIFY2(message.contains(what), qPrintable(message));
}

void TestExercise::missingFileNamed()
{
    const auto read = readExercise(u"/nonexistent/exercise.toml"_s);
    QVERIFY(std::holds_alternative<ExerciseError>(read));
    const QString message = std::get<ExerciseError>(read).message(u"/nonexistent/exercise.toml"_s);
    // A file that cannot be read gets a message with its path but no line number.
    QVERIFY2(
        message.startsWith(u"/nonexistent/exercise.toml: cannot be read"_s), qPrintable(message));
}

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestExercise)
#include "tst_exercise.moc"

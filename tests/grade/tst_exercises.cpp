// The exercises that ship, each against the two runs recorded at the window
// with it: the expert's earns full marks, the poor one fails the critical
// criterion it was made to fail. An exercise file that no longer fits the
// console fails here.
#include "recordings.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu::grade;

namespace
{

const QString Exercises = QStringLiteral(RBU_EXERCISES);

// Each shipped exercise and the critical criterion its poor run fails.
const QList<std::pair<QString, QString>> Shipped{
    {u"manual-cement-dose"_s, u"dose"_s},
    {u"manual-load"_s, u"load"_s},
    {u"auto-three-batches"_s, u"alarm"_s},
    {u"stop-and-restart"_s, u"restart"_s},
    {u"manual-bunker-change"_s, u"alarm"_s},
    {u"cement-supply-delay"_s, u"alarm"_s},
};

Exercise exercise(const QString &id)
{
    const QString path = QDir(Exercises).filePath(id + u"/exercise.toml"_s);
    auto read = readExercise(path);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        qFatal("%s", qPrintable(error->message(path)));
    return std::get<Exercise>(std::move(read));
}

RunScore run(const Exercise &e, const QString &id, const QString &kind)
{
    const QString path = QDir(Exercises).filePath(id + u'/' + kind + u".rbu"_s);
    auto graded = gradeRecording(e, {path, kind});
    if (const auto *problem = std::get_if<RecordingProblem>(&graded))
        qFatal("%s", qPrintable(problem->message));
    return std::get<RunScore>(std::move(graded));
}

} // namespace

class TestExercises : public QObject
{
    Q_OBJECT

private slots:
    void everyExerciseListed();
    void manualExampleReads();
    void expertEarnsFullMarks_data();
    void expertEarnsFullMarks();
    void poorRunFailsItsCriticalCriterion_data();
    void poorRunFailsItsCriticalCriterion();
};

// The table above, the folder and the manual page name the same exercises.
void TestExercises::everyExerciseListed()
{
    QStringList listed;
    for (const auto &[id, failing] : Shipped)
        listed << id;
    listed.sort();
    QCOMPARE(QDir(Exercises).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), listed);
    QFile manual(QStringLiteral(RBU_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());
    for (const QString &id : listed) {
        QVERIFY2(page.contains(id), qPrintable(id));
        QCOMPARE(exercise(id).id, id);
    }
}

// The whole exercise the manual page shows, as a reader would copy it.
void TestExercises::manualExampleReads()
{
    QFile manual(QStringLiteral(RBU_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());
    const QString example = page.section(u"A whole exercise:\n"_s, 1)
                                .section(u".EX\n"_s, 1)
                                .section(u".EE\n"_s, 0, 0);
    QVERIFY(example.contains(u"[grading]"_s));
    const auto read = parseExercise(QString(example).replace(u"\\-"_s, u"-"_s).toUtf8(), u"man"_s);
    if (const auto *error = std::get_if<ExerciseError>(&read))
        QFAIL(qPrintable(error->message(u"man"_s)));
    QCOMPARE(std::get<Exercise>(read).criteria.size(), 4U);
}

void TestExercises::expertEarnsFullMarks_data()
{
    QTest::addColumn<QString>("id");
    for (const auto &[id, failing] : Shipped)
        QTest::newRow(qPrintable(id)) << id;
}

void TestExercises::expertEarnsFullMarks()
{
    QFETCH(QString, id);
    const Exercise e = exercise(id);
    const RunScore expert = run(e, id, u"expert"_s);
    QVERIFY(expert.passed);
    QCOMPARE(expert.total, e.maxPoints());
    QCOMPARE(expert.mark, e.grades.front().mark);
    for (const Mistake &m : expert.mistakes())
        QFAIL(qPrintable(m.criterion + u": "_s + m.what));
    // The run is over before its recording: by end_when, not the time limit.
    QVERIFY2(expert.endReason.startsWith(u"выполнено условие"_s), qPrintable(expert.endReason));
}

void TestExercises::poorRunFailsItsCriticalCriterion_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("failing");
    for (const auto &[id, failing] : Shipped)
        QTest::newRow(qPrintable(id)) << id << failing;
}

void TestExercises::poorRunFailsItsCriticalCriterion()
{
    QFETCH(QString, id);
    QFETCH(QString, failing);
    const Exercise e = exercise(id);
    const RunScore poor = run(e, id, u"poor"_s);
    QVERIFY(!poor.passed);
    QCOMPARE(poor.criticalFailed, QStringList{failing});
    QCOMPARE(poor.mark, e.grades.back().mark);
    const auto mistakes = poor.mistakes();
    QVERIFY(std::any_of(mistakes.begin(), mistakes.end(),
        [&failing](const Mistake &m) { return m.criterion == failing; }));
}

QTEST_GUILESS_MAIN(TestExercises)
#include "tst_exercises.moc"

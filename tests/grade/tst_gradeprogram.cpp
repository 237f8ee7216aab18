// The rbu-grade program from outside: its status for each outcome, the
// sheets as text, CSV and JSON read back, the PDF read back by a real PDF
// reader (pdftotext) and its page drawn as a picture (pdftoppm), the expert
// beside each criterion and in the class table, errors in the exercise named
// by their line, and every file it writes tried on a full disk.
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// The program under test, its path fixed at build time; decodeName reads it as a local file name,
// so a path with non-ASCII folders still finds the program.
const QString Grade = QFile::decodeName(RBU_GRADE);
const QString Exercises = QStringLiteral(RBU_EXERCISES);
// Most tests grade this one exercise with its two shipped runs; classFolder copies the same two
// runs, so every table and file below holds the same figures.
const QString Exercise = Exercises + u"/manual-cement-dose/exercise.toml"_s;
const QString Expert = Exercises + u"/manual-cement-dose/expert.rbu"_s;
const QString Poor = Exercises + u"/manual-cement-dose/poor.rbu"_s;
// The exercise's criteria: order, dose, discharged, clean.
constexpr int Criteria = 4;

// The status stays -1 when the program crashed, a value no test expects, so a crash always fails
// the comparison.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The offscreen platform lets a program that draws with Qt (the PDF sheet) start with no display.
// A run that does not finish within two minutes stops the whole test binary, not just one row.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(120'000))
        qFatal("%s did not finish", qPrintable(program));
    // The exit code counts only after a normal exit; after a crash the code is meaningless, so -1
    // is returned instead.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

Run grade(const QStringList &arguments) { return run(Grade, arguments); }

// An unreadable file gives an empty string, so a missing output file fails as a comparison, not a
// crash.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A short write is fatal, because every test that reads the file back would otherwise fail for a
// reason that has nothing to do with the program.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A class: copies of the two runs under the trainees' names.
QString classFolder(const QTemporaryDir &dir)
{
    // The folder is graded as a whole; its two files become the rows ivanov (the expert's run) and
    // petrov (the poor run) in name order.
    const QString folder = dir.filePath(u"class"_s);
    QDir().mkpath(folder);
    QFile::copy(Expert, folder + u"/ivanov.rbu"_s);
    QFile::copy(Poor, folder + u"/petrov.rbu"_s);
    return folder;
}

// The red of the mistakes' marks on the page, and of a failed verdict.
int redPixels(const QImage &page)
{
    // A pixel counts as red when red is above 180 and both green and blue are below 90: (200, 40,
    // 40) counts, a pale (255, 150, 150) does not, so light tints and antialiased grey text stay
    // out.
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    return red;
}

} // namespace

class TestGradeProgram : public QObject
{
    Q_OBJECT

private slots:
    void status_data();
    void status();
    void exerciseErrorNamedByItsLine();
    void badOptions_data();
    void badOptions();
    void textSheet();
    void classWithTheExpert();
    void csvReadBack();
    void jsonReadBack();
    void pdfReadBack_data();
    void pdfReadBack();
    void fullDisk_data();
    void fullDisk();
};

// Status 0 only when every recording passed; 1 when any failed or could not be graded. The err
// column is a fragment expected on standard error, or empty for none.
void TestGradeProgram::status_data()
{
    QTest::addColumn<QStringList>("recordings");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::newRow("passed") << QStringList{Expert} << 0 << QString();
    QTest::newRow("failed") << QStringList{Poor} << 1 << QString();
    QTest::newRow("one of two failed") << QStringList{Expert, Poor} << 1 << QString();
    // A missing recording is reported, but the others are still graded: one sheet fewer, status 1,
    // not a usage error.
    QTest::newRow("one not graded")
        << QStringList{Expert, u"/nonexistent.rbu"_s} << 1
        << u"rbu-grade: /nonexistent.rbu: No such file or directory\n"_s;
    // The exercise file itself given as a recording is read and refused for its first command.
    QTest::newRow("no recording") << QStringList{Exercise} << 1
                                  << u"not a recording (its first command is not startat)"_s;
}

void TestGradeProgram::status()
{
    QFETCH(QStringList, recordings);
    QFETCH(int, status);
    QFETCH(QString, err);
    const Run r = grade(QStringList{Exercise} + recordings);
    QCOMPARE(r.status, status);
    // An empty expected fragment means standard error must be entirely empty.
    QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
    // A sheet for every recording graded.
    QCOMPARE(r.out.count(u"Упражнение: Ручная доза цемента"_s),
        recordings.size() - (err.isEmpty() ? 0 : 1));
}

void TestGradeProgram::exerciseErrorNamedByItsLine()
{
    QTemporaryDir dir;
    QByteArray text = readText(Exercise).toUtf8();
    // Relies on the shipped exercise holding exactly this text; the test fails if it is worded
    // otherwise.
    text.replace("within_s = 60", "within_s = -60");
    const QString bad = dir.filePath(u"exercise.toml"_s);
    writeFile(bad, text);
    const qsizetype line = text.left(text.indexOf("within_s = -60")).count('\n') + 1;
    const Run r = grade({bad, Expert});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, u"%1:%2: within_s: -60 is negative\n"_s.arg(bad).arg(line));
    QCOMPARE(r.out, QString());
}

// Every row is a usage error: status 2, its message on standard error, nothing on standard output.
void TestGradeProgram::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown option")
        << QStringList{u"--speed"_s, Exercise, Expert} << u"unknown option: --speed"_s;
    QTest::newRow("no recording") << QStringList{Exercise} << u"no recording given"_s;
    QTest::newRow("no exercise") << QStringList{} << u"no exercise given"_s;
    QTest::newRow("an option without its value")
        << QStringList{Exercise, Expert, u"--pdf"_s} << u"--pdf needs a value"_s;
    QTest::newRow("an option twice") << QStringList{u"--json"_s, u"a"_s, u"--json"_s, u"b"_s,
        Exercise, Expert} << u"--json given twice"_s;
    // Only the prefix is checked: the rest is the reader's message about the exercise file used as
    // the expert.
    QTest::newRow("an expert that is no recording")
        << QStringList{u"--expert"_s, Exercise, Exercise, Poor} << u"--expert: "_s;
    // A folder is accepted among the recordings (classFolder), but not as the one expert run.
    QTest::newRow("an expert that is a folder")
        << QStringList{u"--expert"_s, Exercises, Exercise, Poor} << u"is no recording file"_s;
}

void TestGradeProgram::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    const Run r = grade(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

// The sheet names each criterion's figure, target, points and moment; each
// mistake with its moment and the command that replays the run to it.
void TestGradeProgram::textSheet()
{
    const Run r = grade({Exercise, Poor});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.contains(u"Запись: "_s + Poor));
    // One moment line per criterion, four in all.
    QCOMPARE(r.out.count(u"    момент: t = "_s), Criteria);
    // The poor run stopped the dose early: its kilograms as recorded.
    QVERIFY(r.out.contains(QRegularExpression(u"измерено: [1-9]0 кГ; цель: 110 ± 5 кГ"_s)));
    QVERIFY(r.out.contains(u"оценка 2 — не сдано: не выполнен критический критерий dose"_s));
    QVERIFY(r.out.contains(u"[clean] нажатие не принято: click StopCyclePanel"_s));
    QVERIFY(!r.out.contains(u"Класс:"_s));

    // The replay command of the refused press: the window replays the run up
    // to that moment's second, as the sheet gives it.
    const QString mistake = r.out.section(u"[clean] "_s, 1);
    // The path must come back inside single quotes, the form a shell pastes as is; the seconds may
    // carry decimals.
    const QRegularExpressionMatch command
        = QRegularExpression(u"повтор до этого момента: rbu-console --replay '(.*)' --until "
                             "([0-9]+(?:\\.[0-9]+)?)\n"_s)
              .match(mistake);
    QVERIFY2(command.hasMatch(), qPrintable(mistake));
    QCOMPARE(command.captured(1), Poor);
    // The sheet shows the moment to a tenth of a second.
    const double shown = r.out.section(u"  [clean] "_s, 0, 0)
                             .section(u"t = "_s, -1)
                             .section(u' ', 0, 0)
                             .toDouble();
    QVERIFY(shown > 0);
    // Printed to a tenth, so the replay's finer seconds may differ by under 0.05: shown 12.3
    // against --until 12.304 passes.
    QVERIFY(qAbs(command.captured(2).toDouble() - shown) < 0.05);
}

void TestGradeProgram::classWithTheExpert()
{
    QTemporaryDir dir;
    const Run r = grade({Exercise, classFolder(dir), u"--expert"_s, Expert});
    QCOMPARE(r.status, 1);
    // Two trainee sheets, each with an expert figure beside each of the four criteria: 2 × 4 = 8.
    QCOMPARE(r.out.count(u"; эталон: "_s), 2 * Criteria);
    QVERIFY(r.out.contains(u"баллы: 0 из 40; эталон: 110 кГ, 40 б."_s));
    const QString table = r.out.section(u"Класс: "_s, 1);
    QVERIFY2(table.startsWith(u"оценено записей 2, сдали 1\n"_s), qPrintable(table));
    // The two lines after "Класс: " are the count of runs and the column header; what remains are
    // the rows ivanov, petrov and the expert, in that order.
    const QStringList rows = table.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[0].contains(u"ivanov"_s) && rows[0].contains(u"100 %"_s)
        && rows[0].endsWith(u" сдано"_s));
    QVERIFY(rows[1].contains(u"petrov"_s) && rows[1].endsWith(u"не сдано"_s));
    QVERIFY(rows[2].contains(u"эталон"_s) && rows[2].contains(u"100 %"_s));
}

void TestGradeProgram::csvReadBack()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"out/csv"_s);
    const Run r = grade({Exercise, classFolder(dir), u"--expert"_s, Expert, u"--csv"_s, out});
    QCOMPARE(r.status, 1);
    // With --csv the sheets go only to files; standard output stays empty.
    QCOMPARE(r.out, QString());
    const QStringList criteria
        = readText(out + u"/criteria.csv"_s).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // A header, then one row per criterion for each of three runs (ivanov, petrov, expert): 1 + 3
    // × 4 = 13 rows.
    QCOMPARE(criteria.size(), 1 + 3 * Criteria);
    QVERIFY(criteria[0].startsWith(u"recording,name,role,criterion,title,kind,critical,points,"_s));
    const QString dose = criteria.filter(u",petrov,trainee,dose,"_s).value(0);
    QVERIFY2(
        dose.contains(QRegularExpression(u",deviation,yes,0,40,yes,(\\d0) кГ,\\1,110 ± 5 кГ,"_s)),
        qPrintable(dose));
    QVERIFY2(dose.endsWith(u",110 кГ,110,40"_s), qPrintable(dose));
    const QStringList classRows
        = readText(out + u"/class.csv"_s).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // A header and one row per run, the expert included as its own role.
    QCOMPARE(classRows.size(), 4);
    QVERIFY(classRows[1].contains(u",ivanov,trainee,yes,100,100,100,5,yes,,"_s));
    QVERIFY(classRows[2].contains(u",petrov,trainee,yes,40,100,40,2,no,dose,"_s));
    QVERIFY(classRows[3].contains(u",expert,expert,yes,100,100,100,5,yes,,"_s));
}

void TestGradeProgram::jsonReadBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sheets.json"_s);
    const Run r = grade({Exercise, Poor, u"--expert"_s, Expert, u"--json"_s, file});
    QCOMPARE(r.status, 1);
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(readText(file).toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root[u"exercise"_s][u"id"_s].toString(), u"manual-cement-dose"_s);
    // With a single trainee recording, the first entry is the poor run.
    const QJsonObject poor = root[u"recordings"_s].toArray().first().toObject();
    QCOMPARE(poor[u"passed"_s].toBool(), false);
    QCOMPARE(poor[u"failed_critical"_s].toArray().first().toString(), u"dose"_s);
    const QJsonArray criteria = poor[u"criteria"_s].toArray();
    QCOMPARE(criteria.size(), Criteria);
    // Index 1 is dose, second in the exercise's order of order, dose, discharged, clean.
    const QJsonObject dose = criteria[1].toObject();
    // Below 105, the lower edge of 110 ± 5.
    QVERIFY(dose[u"figure"_s].toDouble() < 105);
    QCOMPARE(dose[u"expert"_s][u"figure"_s].toDouble(), 110.0);
    QVERIFY(dose[u"moment"_s][u"t_s"_s].toDouble() > 0);
    // The console's clock then, with its offset from UTC as recorded.
    const QString clock = dose[u"moment"_s][u"clock"_s].toString();
    // The clock keeps the +03:00 offset of the run's startat line rather than the test machine's
    // zone.
    QVERIFY2(
        QDateTime::fromString(clock, Qt::ISODateWithMs).isValid() && clock.endsWith(u"+03:00"_s),
        qPrintable(clock));
    QVERIFY(!poor[u"mistakes"_s].toArray().isEmpty());
    QCOMPARE(root[u"expert"_s][u"total"_s].toDouble(), 100.0);
}

void TestGradeProgram::pdfReadBack_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("marked");
    QTest::newRow("the expert") << Expert << u"СДАНО"_s << false;
    QTest::newRow("the poor run") << Poor << u"НЕ СДАНО: не выполнен критический критерий dose"_s
                                  << true;
}

void TestGradeProgram::pdfReadBack()
{
    QFETCH(QString, recording);
    QFETCH(QString, verdict);
    QFETCH(bool, marked);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        QSKIP("needs poppler-utils (scripts/setup.sh installs it)");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"sheet.pdf"_s);
    const Run r = grade({Exercise, recording, u"--expert"_s, Expert, u"--pdf"_s, pdf});
    QCOMPARE(r.status, marked ? 1 : 0);
    // -layout keeps the sheet's columns on their lines; "-" sends the text to standard output.
    const Run text = run(pdftotext, {u"-layout"_s, pdf, u"-"_s});
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.contains(u"Лист оценки: Ручная доза цемента"_s));
    QVERIFY(text.out.contains(recording));
    QVERIFY(text.out.contains(verdict));
    QVERIFY(text.out.contains(u"Ход выполнения"_s));
    QCOMPARE(text.out.contains(u"повтор: rbu-console --replay"_s), marked);
    // Drawn, the page shows the mistakes' red marks and the verdict in red
    // for the poor run, nothing red for the expert's.
    const Run drawn = run(pdftoppm,
        {u"-r"_s, u"40"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s, pdf,
            dir.filePath(u"page"_s)});
    QCOMPARE(drawn.status, 0);
    // pdftoppm picks the number it appends to "page", so the file is found by pattern.
    const QStringList pages = QDir(dir.path()).entryList({u"page*.png"_s});
    QCOMPARE(pages.size(), 1);
    const QImage page(dir.filePath(pages.front()));
    // A portrait page of a real size, not an empty or blank image.
    QVERIFY(page.width() > 300 && page.height() > page.width());
    // More than 50 red pixels for the poor run and at most 50 for the expert's, so a few stray
    // pixels cannot flip the verdict.
    QCOMPARE(redPixels(page) > 50, marked);
}

void TestGradeProgram::fullDisk_data()
{
    QTest::addColumn<QString>("option");
    // For PDF and JSON the old file is the output path itself; for CSV it sits inside the output
    // folder.
    QTest::addColumn<QString>("old"); // the file that must stay
    QTest::newRow("PDF") << u"--pdf"_s << u"out"_s;
    QTest::newRow("JSON") << u"--json"_s << u"out"_s;
    QTest::newRow("CSV") << u"--csv"_s << u"out/class.csv"_s;
    QTest::newRow("standard output") << QString() << QString();
}

// The sheets on a disk with no room: the status says so, and a sheet written
// before stays as it was. A tmpfs of one page, mounted in a namespace of
// the test's own, holds the old file and nothing more.
void TestGradeProgram::fullDisk()
{
    QFETCH(QString, option);
    QFETCH(QString, old);
    // /dev/full refuses every write with "No space left on device". Inside the shell, $0, $1 and
    // $2 are the program, the exercise and the run.
    if (option.isEmpty()) {
        const Run r = run(
            u"/bin/sh"_s, {u"-c"_s, u"\"$0\" \"$1\" \"$2\" >/dev/full"_s, Grade, Exercise, Expert});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(u"rbu-grade: standard output: No space left on device"_s),
            qPrintable(r.err));
        return;
    }
    // A trial run of unshare with `true`: where the kernel refuses user namespaces, the row is
    // skipped, not failed.
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    if (unshare.isEmpty()
        || run(unshare, {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"true"_s}).status != 0)
        QSKIP("needs unshare and user namespaces to mount a small tmpfs");
    QTemporaryDir dir;
    // $1 is the temporary folder, mounted over inside the namespace only; $2 is the old file; $3
    // to $6 are the program, exercise, run and option. The program's status is saved instead of
    // ending the script under set -e, the old file is printed for the test to compare, and the
    // saved status becomes the script's.
    const QString script = uR"sh(set -e
mount -t tmpfs -o size=4k tmpfs "$1"
mkdir -p "$1/$(dirname "$2")"
printf 'the sheet before' >"$1/$2"
status=0
"$3" "$4" "$5" "$6" "$1/out" || status=$?
cat "$1/$2"
exit "$status")sh"_s;
    // "sh" fills $0, so the folder lands in $1 as the script expects.
    const Run r = run(unshare,
        {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"/bin/sh"_s, u"-c"_s, script, u"sh"_s,
            dir.path(), old, Grade, Exercise, Expert, option});
    // Status 3 for an output that could not be written, apart from 1 and 2.
    QCOMPARE(r.status, 3);
    QCOMPARE(r.out, u"the sheet before"_s);
    QVERIFY2(r.err.contains(u"No space left on device"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestGradeProgram)
#include "tst_gradeprogram.moc"

// An exercise at the window, in the window itself on a clock the test moves:
// its start and events set through the window and recorded as `set` lines
// after a comment with the event's note; the time limit ending the run with
// the ticks stopped and the operator held off, and the score the one
// rbu-grade gives the recording; the recording's name when none is given;
// the two dialogs from the keyboard and for a screen reader; the PDF of the
// sheet on a full disk.
#include "exercise/dialogs.h"
#include "exercise/liverun.h"
#include "exercise/options.h"
#include "recordings.h"
#include "session/recorder.h"
#include "sheet.h"
#include "windowtest.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sstream>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::console::Recorder;
using rbu::console::exercise::BriefingDialog;
using rbu::console::exercise::LiveRun;
using rbu::console::exercise::ScoreDialog;
using rbu::test::WindowFixture;

namespace
{

const QDateTime Start(QDate(2026, 12, 15), QTime(8, 0));

// An exercise of `seconds` with the start and `event` (TOML lines) given.
QByteArray exerciseText(int seconds, const QByteArray &event)
{
    return "format = \"rbu-exercise/1\"\n"
           "id = \"test\"\n"
           "revision = 1\n"
           "title = \"Проба\"\n"
           "briefing = \"Включите терминал ЦЕМЕНТ.\"\n"
           "time_limit_s = "
        + QByteArray::number(seconds)
        + "\n\n"
          "[start]\n"
          "set = { \"CmntLavel[1]\" = 30 }\n\n"
        + event
        + "\n"
          "[[criterion]]\n"
          "id = \"cement\"\n"
          "title = \"Цемент включён\"\n"
          "kind = \"reach\"\n"
          "points = 10\n"
          "condition = \"Dosing[1] == true\"\n"
          "within_s = 60\n\n"
          "[grading]\n"
          "pass_percent = 50\n"
          "grades = [ { min = 50, mark = \"зачёт\" }, { min = 0, mark = \"незачёт\" } ]\n";
}

// Parses with a path under /exercises/test, so any relative path in the exercise is taken from
// that folder. A parse error stops the whole test binary through qFatal with the parser's message,
// instead of failing one test function.
std::shared_ptr<const grade::Exercise> parsed(const QByteArray &text)
{
    auto read = grade::parseExercise(text, u"/exercises/test/exercise.toml"_s);
    if (const auto *error = std::get_if<grade::ExerciseError>(&read))
        qFatal("%s", qPrintable(error->message(u"exercise.toml"_s)));
    return std::make_shared<const grade::Exercise>(std::get<grade::Exercise>(std::move(read)));
}

// The line of the text that holds `what`, counted from 1.
long long lineOf(const QByteArray &text, const QByteArray &what)
{
    // Counts the newlines before the first occurrence of `what`. For example, `[[event]]` in
    // exerciseText follows ten newline-ended lines, so the result is 11.
    return text.left(text.indexOf(what)).count('\n') + 1;
}

// A run at a window on the test's clock, recorded to a file.
struct Run {
    // Members are built in declaration order, so the temporary folder and the window fixture exist
    // before this body runs. They are destroyed in reverse: the LiveRun goes first, and the folder
    // holding run.rbu goes last.
    explicit Run(const QByteArray &text) : exercise(parsed(text))
    {
        QVERIFY(folder.isValid());
        path = folder.filePath(u"run.rbu"_s);
        // Existing::Refuse opens only a file that is not there yet, which a fresh temporary folder
        // guarantees. On success the variant holds the AppendFile that is handed to the Recorder.
        auto opened = console::AppendFile::open(
            QFile::encodeName(path), console::AppendFile::Existing::Refuse);
        QVERIFY(std::holds_alternative<console::AppendFile>(opened));
        // The recorder and the live run share the fixture's window and the same Start, so recorded
        // times and the window's clock agree.
        recorder = new Recorder(
            std::get<console::AppendFile>(std::move(opened)), fixture.window(), Start);
        live = std::make_unique<LiveRun>(fixture.window(), exercise, recorder, path, Start);
    }

    // The recording's lines after its start, a tick as "tick MS".
    QStringList recorded() const
    {
        // An unreadable file yields the single line "unreadable", so a later comparison fails and
        // shows why.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {u"unreadable"_s};
        const QStringList lines
            = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QStringList shown;
        bool started = false;
        // A `tickat` line is shown as "tick" plus its third space-separated field, even before the
        // start. Any other line is kept only once the start has been seen.
        for (const QString &line : lines) {
            if (line.startsWith(u"tickat "_s))
                shown << u"tick "_s + line.section(u' ', 2);
            else if (started)
                shown << line;
            // The flag is raised after the line is handled, so the `startat` line itself is never
            // shown and only what follows it is.
            started = started || line.startsWith(u"startat "_s);
        }
        return shown;
    }

    // Declared first so it is removed last, after every member that writes into it.
    QTemporaryDir folder;
    QString path;
    WindowFixture fixture;
    std::shared_ptr<const grade::Exercise> exercise;
    Recorder *recorder = nullptr;
    std::unique_ptr<LiveRun> live;
};

grade::RunScore graded(const grade::Exercise &exercise, const QString &path)
{
    // Grades the file the way rbu-grade does. A RecordingProblem stops the test binary with its
    // message.
    auto score = grade::gradeRecording(exercise, {path, u"run"_s});
    if (const auto *problem = std::get_if<grade::RecordingProblem>(&score))
        qFatal("%s", qPrintable(problem->message));
    return std::get<grade::RunScore>(std::move(score));
}

QString accessibleText(QObject *object, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    // A widget with no accessible interface gives an empty string, so the comparison fails instead
    // of dereferencing null.
    return face ? face->text(which) : QString();
}

// The expert's run of a shipped exercise, graded: a score to show.
std::pair<std::shared_ptr<const grade::Exercise>, grade::RunScore> shippedScore()
{
    // Reads the shipped manual-cement-dose exercise from the folder RBU_EXERCISES names and grades
    // its expert.rbu. The dialog tests expect this to be a full score of 100 out of 100.
    const QString folder = QStringLiteral(RBU_EXERCISES) + u"/manual-cement-dose"_s;
    auto read = grade::readExercise(folder + u"/exercise.toml"_s);
    auto exercise
        = std::make_shared<const grade::Exercise>(std::get<grade::Exercise>(std::move(read)));
    return {exercise, graded(*exercise, folder + u"/expert.rbu"_s)};
}

// True only when the program started, finished within waitForFinished's default timeout, exited
// normally and returned 0. A program that cannot start fails the wait and gives false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The file size limit for this process, lowered for a while.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back. Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing
    // the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = before;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Copying is deleted so the limit and the signal handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Restores the earlier limit first, then the earlier SIGXFSZ handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit before{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class ExerciseWindow : public QObject
{
    Q_OBJECT

private slots:
    void eventsAreSetAndRecorded_data();
    void eventsAreSetAndRecorded();
    void timeLimitEndsTheRun();
    void recordingNameWhenNoneIsGiven_data();
    void recordingNameWhenNoneIsGiven();
    void briefingFromTheKeyboard_data();
    void briefingFromTheKeyboard();
    void scoreFromTheKeyboard();
    void pdfOfTheSheet_data();
    void pdfOfTheSheet();
};

void ExerciseWindow::eventsAreSetAndRecorded_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<bool>("pressCement"); // after the first tick
    QTest::addColumn<QStringList>("expected"); // NOTE: the event's comment

    // The event is due at 3 s. Each tick advances 1000 ms, so its note and setting come between
    // "tick 3000" and "tick 4000".
    const QByteArray at = "[[event]]\nat_s = 3\nset = { \"CmntLavel[2]\" = 20 }\n"
                          "note = \"поставка цемента задерживается\"\n";
    QTest::newRow("at 3 s") << at << false
                            << QStringList{u"set CmntLavel[1] 30"_s, u"tick 1000"_s, u"tick 2000"_s,
                                   u"tick 3000"_s, u"NOTE"_s, u"set CmntLavel[2] 20"_s,
                                   u"tick 4000"_s, u"tick 5000"_s};
    // The escapes in the note put a newline and a bell character into it. In the expected comment
    // the newline is collapsed to a space and the bell is dropped. The expected lines also put
    // CmntLavel[1] before CmntLavel[2], although the table lists them the other way round.
    const QByteArray when = "[[event]]\nwhen = \"Dosing[1] == true\"\n"
                            "set = { \"CmntLavel[2]\" = 20, \"CmntLavel[1]\" = 25 }\n"
                            "note = \"цемент пошёл\\nвторая строка\\u0007\"\n";
    // The click makes Dosing[1] true, so the event fires right after the click and before the next
    // tick, and only once.
    QTest::newRow("when the cement runs")
        << when << true
        << QStringList{u"set CmntLavel[1] 30"_s, u"tick 1000"_s, u"click CementStartPanel"_s,
               u"NOTE"_s, u"set CmntLavel[1] 25"_s, u"set CmntLavel[2] 20"_s, u"tick 2000"_s,
               u"tick 3000"_s, u"tick 4000"_s, u"tick 5000"_s};
}

// Each event fires once, through the window's set, right after the event
// that makes it due; its note is one comment line before its settings.
void ExerciseWindow::eventsAreSetAndRecorded()
{
    QFETCH(QByteArray, event);
    QFETCH(bool, pressCement);
    QFETCH(QStringList, expected);
    const QByteArray text = exerciseText(60, event);
    Run r(text);
    // The start's setting has to be applied before any tick, so that it is the first recorded
    // line.
    r.live->applyStart();
    QCOMPARE(r.fixture.core().state().CmntLavel[Bunker1], 30);
    r.fixture.tick();
    if (pressCement)
        QVERIFY(r.fixture.window().click(u"CementStartPanel"));
    // Five ticks in all is 5 s, well inside the 60 s limit, so the run must still be going.
    r.fixture.tick(4);
    const grade::ExerciseEvent &fired = r.exercise->events.front();
    const QString note
        = u"# exercise event (exercise.toml, line %1): %2"_s.arg(lineOf(text, "[[event]]"))
              .arg(fired.note.simplified().remove(u'\a'));
    expected.replaceInStrings(u"NOTE"_s, note);
    QCOMPARE(r.recorded(), expected);
    QVERIFY(!r.live->over());
    // The recording replays to the bunkers the window shows.
    QFile file(r.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Replays the whole file, header included, from the same Start with the C locale. run()
    // returning false is taken as success.
    std::istringstream script(file.readAll().toStdString());
    sim::ScenarioRunner replay(Start, QLocale::c());
    QVERIFY(!replay.run(script));
    for (const BunkerNo bunker : {Bunker1, Bunker2})
        QCOMPARE(
            replay.console().state().CmntLavel[bunker], r.fixture.core().state().CmntLavel[bunker]);
}

// The time limit passed, the run ends at the next tick: the window's ticks
// stop, no press of the operator's reaches the console or the recording,
// and the score is the one rbu-grade gives the recording.
void ExerciseWindow::timeLimitEndsTheRun()
{
    // With a 3 s limit, two ticks, a click and one more tick reach the limit without ending the
    // run. The fourth tick then ends it.
    Run r(exerciseText(3, {}));
    std::vector<grade::RunScore> finished;
    connect(r.live.get(), &LiveRun::finished, this,
        [&finished](const grade::RunScore &score) { finished.push_back(score); });
    // The window's ticks are released first, so that the later ticksHeld() check shows the end of
    // the run holding them again.
    r.fixture.window().holdTicks(false);
    r.live->applyStart();
    r.fixture.tick(2);
    QVERIFY(r.fixture.window().click(u"CementStartPanel"));
    r.fixture.tick(1);
    // Reaching the limit exactly does not end the run. The end comes at the next tick.
    QVERIFY(finished.empty());
    QVERIFY(!r.fixture.window().ticksHeld());
    r.fixture.tick(1);
    QCOMPARE(finished.size(), 1U);
    QVERIFY(r.live->over());
    QVERIFY(r.fixture.window().ticksHeld());
    QVERIFY(r.fixture.window().operatorInputHeld());

    // Snapshots the recording and the journal, so a press refused after the end can be shown to
    // change neither.
    const QStringList before = r.recorded();
    const QString journal = r.fixture.journalText();
    r.fixture.click(u"CementStopPanel"_s);
    // A press coming from another client is refused as well, not only a click in the window.
    QVERIFY(!r.fixture.window().pressFrom(u"CementStopPanel", u"a test client"_s));
    QCOMPARE(r.recorded(), before);
    QCOMPARE(r.fixture.journalText(), journal);
    QCOMPARE(finished.size(), 1U);

    const grade::RunScore &score = finished.front();
    QCOMPARE(score.endReason, u"истекло время, 3 с"_s);
    // The click at the second tick makes the reach criterion come true, which earns its full 10
    // points.
    QCOMPARE(score.total, 10.0);
    const ScoreDialog dialog(r.exercise, score, u"run.pdf"_s, nullptr);
    // Grades the file just recorded, so the dialog's sheet must match, character for character,
    // what offline grading prints for the same recording.
    const grade::Grading byRecording{*r.exercise, {graded(*r.exercise, r.path)}, {}, {}, false};
    QCOMPARE(dialog.sheetText(), grade::textSheets(byRecording));
}

void ExerciseWindow::recordingNameWhenNoneIsGiven_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    // Each expected name ends with the given time, written with hyphens in place of colons, and
    // the ".rbu" extension.
    const QString at = u"-2026-12-18T08-00-00.rbu"_s;
    QTest::newRow("the id as it is") << u"manual-bunker-change"_s << u"manual-bunker-change"_s + at;
    // Dot-only path parts are dropped and the remaining parts are joined with a hyphen, so the
    // name cannot point outside the folder.
    QTest::newRow("a path in the id stays in the folder")
        << u"../../etc/passwd"_s << u"etc-passwd"_s + at;
    QTest::newRow("no option, no hidden file") << u"--.help"_s << u"help"_s + at;
    QTest::newRow("letters outside ASCII") << u"смена_1"_s << u"_1"_s + at;
    // When nothing usable is left of the id, "exercise" takes its place.
    QTest::newRow("nothing left of it") << u"смена"_s << u"exercise"_s + at;
}

void ExerciseWindow::recordingNameWhenNoneIsGiven()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    const QString made
        = console::exercise::defaultRecordingName(id, QDateTime(QDate(2026, 12, 18), QTime(8, 0)));
    QCOMPARE(made, name);
    // Whatever the id holds, the name has no slash and stays a plain file name.
    QVERIFY(!made.contains(u'/'));
}

void ExerciseWindow::briefingFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter begins") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Escape quits") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void ExerciseWindow::briefingFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, result);
    // A 240 s limit must be shown in the terms as "4 мин".
    const auto exercise = parsed(exerciseText(240, {}));
    BriefingDialog dialog(*exercise, u"run.rbu"_s, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The begin button holds focus, so Enter accepts the dialog. Escape rejects it whichever
    // widget has focus.
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QPushButton *>(u"BeginButton"_s));
    QCOMPARE(accessibleText(&dialog, QAccessible::Name), u"Упражнение: Проба"_s);
    QCOMPARE(accessibleText(&dialog, QAccessible::Description), u"Включите терминал ЦЕМЕНТ."_s);
    QVERIFY(dialog.findChild<QLabel *>(u"ExerciseTerms"_s)->text().contains(u"4 мин"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
}

void ExerciseWindow::scoreFromTheKeyboard()
{
    const auto [exercise, score] = shippedScore();
    ScoreDialog dialog(exercise, score, u"run.pdf"_s, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QPushButton *>(u"CloseButton"_s));
    // A screen reader hears the grade line through the dialog's description.
    QCOMPARE(accessibleText(&dialog, QAccessible::Description),
        u"Оценка 5 — сдано: 100 из 100 баллов"_s);
    QWidget *sheet = dialog.findChild<QWidget *>(u"ScoreSheet"_s);
    QCOMPARE(accessibleText(sheet, QAccessible::Name), u"Лист оценки"_s);
    // The sheet's accessible value carries the sheet text, which starts with the exercise heading.
    QVERIFY(accessibleText(sheet, QAccessible::Value).startsWith(u"Упражнение: "_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void ExerciseWindow::pdfOfTheSheet_data()
{
    QTest::addColumn<QString>("disk"); // "free", "tmpfs" (full), "limit" (file size limit)
    QTest::addColumn<bool>("written");
    QTest::newRow("a folder with room") << u"free"_s << true;
    QTest::newRow("a full tmpfs, over an old sheet") << u"tmpfs"_s << false;
    QTest::newRow("past the file size limit, over an old sheet") << u"limit"_s << false;
}

// The sheet is written whole or not at all: on a full disk the old sheet
// stays as it was, nothing else is left behind, and the dialog says so.
void ExerciseWindow::pdfOfTheSheet()
{
    QFETCH(QString, disk);
    QFETCH(bool, written);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QDir place(folder.path());
    // Emplaced only around savePdf, so writing the old sheet and reading the result back are not
    // limited.
    std::optional<FileSizeLimit> limit;
    // Unmounts on every way out, including QSKIP and a failed check. Because it is declared after
    // `folder`, it runs before the temporary folder is removed. If the mount failed, the umount
    // result is simply ignored.
    const auto unmount = qScopeGuard([&disk, &place] {
        if (disk == u"tmpfs")
            run(u"umount"_s, {place.path()});
    });
    if (disk == u"tmpfs") {
        // Mounts a 64 KiB tmpfs on a subfolder. This needs the right to mount, and the test is
        // skipped where that is missing.
        QVERIFY(place.mkdir(u"small"_s) && place.cd(u"small"_s));
        if (!run(u"mount"_s,
                {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, place.path()}))
            QSKIP("no tmpfs can be mounted here");
    }
    // The old sheet is written before the disk is filled, so a failed save has something that must
    // survive untouched.
    const QByteArray old = "the sheet of the run before";
    QFile before(place.filePath(u"run.pdf"_s));
    QVERIFY(before.open(QIODevice::WriteOnly) && before.write(old) == old.size());
    before.close();
    if (disk == u"tmpfs") {
        QFile filler(place.filePath(u"filler"_s));
        // Unbuffered 1 KiB writes go on until one falls short, which leaves the tmpfs with no room
        // for the new sheet.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size()) { }
    }
    // The file list before the save. The final comparison shows that no temporary or partial file
    // was left behind.
    const QStringList present = place.entryList(QDir::Files, QDir::Name);

    const auto [exercise, score] = shippedScore();
    ScoreDialog dialog(exercise, score, place.filePath(u"run.pdf"_s), nullptr);
    if (disk == u"limit")
        limit.emplace(4096);
    const bool saved = dialog.savePdf();
    // Lifted straight after the save, so the checks below can read the file.
    limit.reset();
    QCOMPARE(saved, written);
    const QString status = dialog.findChild<QLabel *>(u"SaveStatus"_s)->text();
    QFile after(place.filePath(u"run.pdf"_s));
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray now = after.readAll();
    if (written) {
        // A PDF file starts with "%PDF-", which shows the new sheet replaced the old one.
        QVERIFY(now.startsWith("%PDF-"));
        QCOMPARE(status, u"Лист сохранён: "_s + place.filePath(u"run.pdf"_s));
    } else {
        QCOMPARE(now, old);
        QVERIFY2(status.startsWith(u"Лист не сохранён: "_s + place.filePath(u"run.pdf"_s)),
            qPrintable(status));
        QVERIFY2(status.endsWith(u"Прежний файл не тронут."_s), qPrintable(status));
    }
    QCOMPARE(place.entryList(QDir::Files, QDir::Name), present);
}

// QTEST_MAIN is used because the dialogs need a full application with widgets.
QTEST_MAIN(ExerciseWindow)
#include "tst_exercisewindow.moc"

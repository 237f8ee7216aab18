// rbu-console --exercise as a trainee meets it, on an X server under a window
// manager (Xvfb and openbox): the briefing begun from the keyboard
// (xdotool), the plant pressed over Modbus TCP (mbpoll), the score dialog's
// sheet copied to the clipboard from the keyboard and read back here; the
// sheet is what rbu-grade says of the recording, its PDF what rbu-grade
// draws, and rbu-sim replays the recording to the window's journal. A bad
// exercise stops the start; Escape at the briefing leaves nothing behind.
#include "ownlines.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

const QString Console = QStringLiteral(RBU_CONSOLE);
const QString Grade = QStringLiteral(RBU_GRADE);
const QString Sim = QStringLiteral(RBU_SIM);

struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, arguments);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Polls until `done` holds, for at most `ms`.
template <typename F> bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// A window of the process's, by its title, on the screen. The titles are
// matched as the window system has them in the C.UTF-8 locale that the
// console runs in here: in a locale the machine lacks, Xlib leaves the
// window's old-style name undecoded.
bool windowShown(qint64 pid, const QString &title)
{
    return run(u"xdotool"_s,
               {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid),
                   u"--name"_s, title})
               .status
        == 0;
}

bool keys(const QStringList &names)
{
    return run(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"100"_s} + names).status == 0;
}

// A short exercise: the cement started, an event at 2 s and one when the
// cement runs, four seconds in all.
const QByteArray ShortExercise = R"(format = "rbu-exercise/1"
id = "short-run"
revision = 1
title = "Короткий прогон"
briefing = "Включите терминал ЦЕМЕНТ."
time_limit_s = 4

[start]
set = { "CmntLavel[1]" = 9 }

[[event]]
at_s = 2
set = { "CmntLavel[2]" = 5 }
note = "поставка цемента задерживается"

[[event]]
when = "Dosing[1] == true"
set = { "CmntLavel[2]" = 7 }
note = "цемент пошёл"

[[criterion]]
id = "cement"
title = "Цемент включён"
kind = "reach"
points = 10
condition = "Dosing[1] == true"
within_s = 3

[[criterion]]
id = "clean"
title = "Без нажатий на недоступные кнопки"
kind = "forbidden"
points = 10
actions = ["not-delivered"]
penalty = 5

[grading]
pass_percent = 50
grades = [ { min = 90, mark = "5" }, { min = 50, mark = "3" }, { min = 0, mark = "2" } ]
)";

QString writeFile(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// The line of the text that holds `what`, counted from 1.
qsizetype lineOf(const QByteArray &text, const QByteArray &what)
{
    return text.left(text.indexOf(what)).count('\n') + 1;
}

QStringList lines(const QByteArray &text)
{
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ExerciseProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void runAtTheWindowIsGradedAsRecorded();
    void badExerciseStopsTheStart_data();
    void badExerciseStopsTheStart();
    void escapeAtTheBriefingLeavesNothing();

private:
    // The console started on the exercise in `folder` with `arguments`.
    void startConsole(const QString &folder, const QStringList &arguments);
    bool pressCoil(int coil) const;

    QProcess windowManager;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> console;
    int port = 0;
};

void ExerciseProcess::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server; run under xvfb-run with QT_QPA_PLATFORM=xcb");
    for (const QString &tool : {u"openbox"_s, u"xdotool"_s, u"mbpoll"_s, u"pdftotext"_s})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + u" is missing (scripts/setup.sh installs it)"_s));
    // Every program started from here, xdotool and the console among them,
    // in a locale every machine has.
    qputenv("LC_ALL", "C.UTF-8");
    // The dialogs get the keyboard as on a desktop: from a window manager.
    windowManager.start(u"openbox"_s, {u"--sm-disable"_s});
    QVERIFY(windowManager.waitForStarted());
    QVERIFY(waitFor([] {
        return run(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
            .out.contains("window id");
    }));
    port = 20000 + int(::getpid() % 20000);
}

void ExerciseProcess::cleanupTestCase()
{
    windowManager.terminate();
    windowManager.waitForFinished();
}

void ExerciseProcess::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void ExerciseProcess::cleanup()
{
    if (console && console->state() != QProcess::NotRunning) {
        console->kill();
        console->waitForFinished();
    }
    console.reset();
}

void ExerciseProcess::startConsole(const QString &folder, const QStringList &arguments)
{
    console = std::make_unique<QProcess>();
    console->setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, u"Europe/Moscow"_s);
    console->setProcessEnvironment(environment);
    console->start(Console, arguments);
    QVERIFY(console->waitForStarted());
}

bool ExerciseProcess::pressCoil(int coil) const
{
    return run(u"mbpoll"_s,
               {u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(port), u"-0"_s, u"-1"_s, u"-t"_s,
                   u"0"_s, u"-r"_s, QString::number(coil), u"127.0.0.1"_s, u"1"_s})
               .status
        != -1;
}

// The trainee begins with Enter, presses the cement start and a panel that
// takes no press; at the time limit the score dialog comes up, its sheet
// copied with Tab, Ctrl+A and Ctrl+C and saved as PDF with Tab and Space.
void ExerciseProcess::runAtTheWindowIsGradedAsRecorded()
{
    const QDir folder(dir->path());
    const QString exercise = writeFile(folder, u"short.toml"_s, ShortExercise);
    startConsole(folder.path(),
        {u"--exercise"_s, exercise, u"--record"_s, u"run.rbu"_s, u"--journal"_s, u"journal.txt"_s,
            u"--modbus"_s, QString::number(port), u"--modbus-control"_s});
    QVERIFY(waitFor([this] { return windowShown(console->processId(), u"^Упражнение$"_s); }));
    // Nothing is recorded before the trainee begins.
    QCOMPARE(QFileInfo(folder.filePath(u"run.rbu"_s)).size(), 0);
    QVERIFY(keys({u"Return"_s}));
    QVERIFY(waitFor([&folder] {
        QFile recording(folder.filePath(u"run.rbu"_s));
        return recording.open(QIODevice::ReadOnly) && recording.readAll().contains("\ntickat ");
    }));
    QVERIFY(pressCoil(5)); // CementStartPanel
    QVERIFY(pressCoil(1)); // StopCyclePanel, which takes no press
    QVERIFY(
        waitFor([this] { return windowShown(console->processId(), u"^Оценка упражнения$"_s); }));
    QGuiApplication::clipboard()->clear();
    QVERIFY(keys({u"Tab"_s, u"ctrl+a"_s, u"ctrl+c"_s}));
    QString shown;
    QVERIFY(waitFor([&shown] {
        shown = QGuiApplication::clipboard()->text();
        return !shown.isEmpty();
    }));
    QVERIFY(keys({u"Tab"_s, u"space"_s}));
    QVERIFY(waitFor([&folder] { return QFileInfo::exists(folder.filePath(u"run.pdf"_s)); }));
    QVERIFY(keys({u"Escape"_s}));
    QVERIFY(
        waitFor([this] { return !windowShown(console->processId(), u"^Оценка упражнения$"_s); }));
    QVERIFY(keys({u"alt+F4"_s}));
    QVERIFY(console->waitForFinished(5000));
    QCOMPARE(console->exitCode(), 0);

    const Ran graded = run(Grade, {exercise, u"run.rbu"_s}, folder.path());
    QCOMPARE(graded.status, 0);
    QCOMPARE(shown, QString::fromUtf8(graded.out));
    QVERIFY(shown.contains(u"[clean] нажатие не принято: click StopCyclePanel"_s));
    QVERIFY(shown.contains(u"истекло время, 4 с"_s));
    const QByteArray recording = [&folder] {
        QFile file(folder.filePath(u"run.rbu"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const qsizetype atTwo = lineOf(ShortExercise, "[[event]]\nat_s");
    const qsizetype whenRunning = lineOf(ShortExercise, "[[event]]\nwhen");
    QVERIFY(recording.contains("\n# exercise event (short.toml, line "
        + QByteArray::number(whenRunning) + "): цемент пошёл\nset CmntLavel[2] 7\n"));
    QVERIFY(recording.contains("\n# exercise event (short.toml, line " + QByteArray::number(atTwo)
        + "): поставка цемента задерживается\nset CmntLavel[2] 5\n"));

    QCOMPARE(
        run(Grade, {u"--pdf"_s, u"graded.pdf"_s, exercise, u"run.rbu"_s}, folder.path()).status, 0);
    const Ran saved = run(u"pdftotext"_s, {u"run.pdf"_s, u"-"_s}, folder.path());
    const Ran drawn = run(u"pdftotext"_s, {u"graded.pdf"_s, u"-"_s}, folder.path());
    QCOMPARE(saved.status, 0);
    QVERIFY(saved.out.contains("Короткий прогон"));
    QCOMPARE(saved.out, drawn.out);

    const Ran replayed = run(Sim, {u"run.rbu"_s}, folder.path());
    QCOMPARE(replayed.status, 0);
    QFile journal(folder.filePath(u"journal.txt"_s));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QStringList journalLines = lines(journal.readAll());
    QVERIFY(!journalLines.isEmpty() && journalLines.front().startsWith(u'#'));
    journalLines.removeFirst();
    QCOMPARE(lines(replayed.out), journalLines);
}

void ExerciseProcess::badExerciseStopsTheStart_data()
{
    QTest::addColumn<QByteArray>("text"); // empty: no file
    QTest::newRow("no such file") << QByteArray();
    QTest::newRow("an error on a line")
        << QByteArray(ShortExercise).replace("time_limit_s = 4", "time_limit_s = \"4\"");
    QTest::newRow("an event that sets what may not be set")
        << QByteArray(ShortExercise).replace("\"CmntLavel[2]\" = 5", "\"Weight[1]\" = 5");
}

// One line on standard error, rbu-grade's, and status 2: no window, no
// recording.
void ExerciseProcess::badExerciseStopsTheStart()
{
    QFETCH(QByteArray, text);
    const QDir folder(dir->path());
    const QString exercise = text.isEmpty() ? folder.filePath(u"missing.toml"_s)
                                            : writeFile(folder, u"bad.toml"_s, text);
    const Ran graded = run(Grade, {exercise, u"none.rbu"_s}, folder.path());
    QCOMPARE(graded.status, 2);
    const Ran started = run(Console, {u"--exercise"_s, exercise}, folder.path());
    QCOMPARE(started.status, 2);
    QCOMPARE(rbu::test::programsOwnLines(started.err),
        u"rbu-console: "_s + QString::fromUtf8(graded.err).trimmed());
    QCOMPARE(
        folder.entryList(QDir::Files), text.isEmpty() ? QStringList() : QStringList{u"bad.toml"_s});
}

// Escape at the briefing closes the console; the recording it named, made
// for the run, is taken away again.
void ExerciseProcess::escapeAtTheBriefingLeavesNothing()
{
    const QDir folder(dir->path());
    const QString exercise = writeFile(folder, u"short.toml"_s, ShortExercise);
    startConsole(folder.path(), {u"--exercise"_s, exercise});
    QVERIFY(waitFor([this] { return windowShown(console->processId(), u"^Упражнение$"_s); }));
    QVERIFY(keys({u"Escape"_s}));
    QVERIFY(console->waitForFinished(5000));
    QCOMPARE(console->exitCode(), 0);
    const QString said = rbu::test::programsOwnLines(console->readAllStandardError());
    static const QRegularExpression named(
        u"^rbu-console: recording the exercise to short-run-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.rbu$"_s);
    QVERIFY2(named.match(said).hasMatch(), qPrintable(said));
    QCOMPARE(folder.entryList(QDir::Files), QStringList{u"short.toml"_s});
}

QTEST_MAIN(ExerciseProcess)
#include "tst_exerciseprocess.moc"

// rbu-console's recording, journal copy and replay options as a person uses
// them, through the programs themselves: a file that cannot be opened or a
// script that cannot be read stops the program before its window opens; a
// recording replays through `rbu-sim FILE` with no other option to the journal
// the copy holds; and after `kill -9` in the middle of an automatic batch both
// files hold everything up to the kill.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int BadUsage = 2;

struct Run {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

Run run(const QString &program, const QStringList &args, int timeoutMs = 60'000)
{
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, args);
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {process.readAllStandardOutput(), process.readAllStandardError(), -1};
    }
    return {process.readAllStandardOutput(), process.readAllStandardError(),
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

Run console(const QStringList &args) { return run(QStringLiteral(RBU_CONSOLE), args); }
Run sim(const QStringList &args) { return run(QStringLiteral(RBU_SIM), args); }

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QList<QByteArray> withoutComments(const QList<QByteArray> &lines)
{
    QList<QByteArray> kept;
    for (const QByteArray &line : lines)
        if (!line.startsWith('#'))
            kept << line;
    return kept;
}

} // namespace

class TestRecordProcess : public QObject
{
    Q_OBJECT

private slots:
    void badStart_data();
    void badStart();
    void noWriteInFolderWithoutPermission();
    void recordingReplaysThroughRbuSim();
    void killedMidBatch();
};

void TestRecordProcess::badStart_data()
{
    QTest::addColumn<QStringList>("args"); // DIR stands for a scratch folder
    QTest::addColumn<QString>("expected"); // the message, DIR again for the folder

    const QString cannotRecord = u"rbu-console: cannot record to "_s;
    const QString cannotJournal = u"rbu-console: cannot write the journal to "_s;
    QTest::newRow("record in a folder that is not")
        << QStringList{u"--record"_s, u"DIR/none/session.rbu"_s}
        << cannotRecord + u"DIR/none/session.rbu: No such file or directory"_s;
    QTest::newRow("record to a folder")
        << QStringList{u"--record"_s, u"DIR"_s} << cannotRecord + u"DIR: it is a folder"_s;
    QTest::newRow("record over a file")
        << QStringList{u"--record"_s, u"DIR/existing.rbu"_s}
        << cannotRecord + u"DIR/existing.rbu: it exists already; --record-overwrite replaces it"_s;
    QTest::newRow("journal in a folder that is not")
        << QStringList{u"--journal"_s, u"DIR/none/journal.txt"_s}
        << cannotJournal + u"DIR/none/journal.txt: No such file or directory"_s;
    QTest::newRow("journal to a folder")
        << QStringList{u"--journal"_s, u"DIR"_s} << cannotJournal + u"DIR: it is a folder"_s;
    QTest::newRow("record and journal to one file")
        << QStringList{u"--record"_s, u"DIR/existing.rbu"_s, u"--record-overwrite"_s,
               u"--journal"_s, u"DIR/existing.rbu"_s}
        << u"rbu-console: --record and --journal name the same file: DIR/existing.rbu"_s;
    QTest::newRow("record over the script replayed")
        << QStringList{u"--replay"_s, u"DIR/existing.rbu"_s, u"--record"_s, u"DIR/./existing.rbu"_s,
               u"--record-overwrite"_s}
        << u"rbu-console: --record and --replay name the same file: DIR/./existing.rbu"_s;
    QTest::newRow("overwrite without a recording") << QStringList{
        u"--record-overwrite"_s} << u"rbu-console: --record-overwrite without --record"_s;
    QTest::newRow("replay a script that is not")
        << QStringList{u"--replay"_s, u"DIR/none.rbu"_s}
        << u"rbu-console: cannot read script DIR/none.rbu: No such file or directory"_s;
    QTest::newRow("replay a folder") << QStringList{u"--replay"_s, u"DIR"_s}
                                     << u"rbu-console: cannot read script DIR: Is a directory"_s;
    QTest::newRow("replay a malformed script") << QStringList{u"--replay"_s, u"DIR/malformed.rbu"_s}
                                               << u"rbu-console: line 3: unknown command: jump"_s;
    QTest::newRow("replay a script with a bad reading")
        << QStringList{u"--replay"_s, u"DIR/badreading.rbu"_s}
        << u"rbu-console: line 2: the monotonic clock went back: 500 after 1000"_s;
    for (const QString &speed : {u"0.09"_s, u"101"_s, u"fast"_s, u"nan"_s, u"-1"_s, u""_s})
        QTest::addRow("speed \"%s\"", qPrintable(speed))
            << QStringList{u"--replay"_s, u"DIR/existing.rbu"_s, u"--speed"_s, speed}
            << u"rbu-console: bad --speed value: %1 (expected 0.1 to 100, or max)"_s.arg(speed);
    QTest::newRow("speed without a replay")
        << QStringList{u"--speed"_s, u"2"_s} << u"rbu-console: --speed without --replay"_s;
}

// Each stops before the window opens: status 2 at once, the reason on
// standard error, no file made or changed.
void TestRecordProcess::badStart()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray existing = "tick\n"_ba;
    writeFile(dir.filePath(u"existing.rbu"_s), existing);
    writeFile(dir.filePath(u"malformed.rbu"_s), "click CementStartPanel\ntick\njump 3\n"_ba);
    writeFile(
        dir.filePath(u"badreading.rbu"_s), "tick\ntickat 2026-12-15T08:00:01.000+03:00 500\n"_ba);
    for (QString &arg : args)
        arg.replace(u"DIR"_s, dir.path());
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);

    const Run result = console(args);
    QCOMPARE(result.status, BadUsage);
    QVERIFY2(result.err.contains(expected.replace(u"DIR"_s, dir.path()).toUtf8() + '\n'),
        result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), before);
    QCOMPARE(readFile(dir.filePath(u"existing.rbu"_s)), existing);
}

void TestRecordProcess::noWriteInFolderWithoutPermission()
{
    if (::geteuid() == 0)
        QSKIP("root writes into any folder");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QString path = dir.filePath(u"session.rbu"_s);
    const Run result = console({u"--record"_s, path});
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result.status, BadUsage);
    QVERIFY2(
        result.err.contains(
            (u"rbu-console: cannot record to "_s + path + u": Permission denied\n"_s).toUtf8()),
        result.err.constData());
}

// Two runs of the window, each ended by a picture after a few ticks: the
// second overwrites the recording, and adds to the journal's copy.
void TestRecordProcess::recordingReplaysThroughRbuSim()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recording = dir.filePath(u"session.rbu"_s);
    const QString journal = dir.filePath(u"journal.txt"_s);
    const QString picture = dir.filePath(u"end.png"_s);

    const Run first = console({u"--record"_s, recording, u"--journal"_s, journal, u"--screenshot"_s,
        picture, u"--after-ticks"_s, u"2"_s, u"--click"_s, u"CementStartPanel"_s});
    QCOMPARE(first.status, 0);
    const QList<QByteArray> firstRecording = linesOf(readFile(recording));
    QVERIFY(firstRecording.size() >= 4);
    QVERIFY(firstRecording.contains("click CementStartPanel"_ba));
    const QList<QByteArray> firstJournal = linesOf(readFile(journal));
    QVERIFY(firstJournal.value(0).startsWith("# Пуск консоли: "));
    QVERIFY(firstJournal.value(1).endsWith(": Вкл. терминал ЦЕМЕНТ (руч.режим)"));

    const Run replayed = sim({recording});
    QCOMPARE(replayed.status, 0);
    QCOMPARE(replayed.err, QByteArray());
    QCOMPARE(linesOf(replayed.out), withoutComments(firstJournal));

    const Run second = console({u"--record"_s, recording, u"--record-overwrite"_s, u"--journal"_s,
        journal, u"--screenshot"_s, picture, u"--after-ticks"_s, u"3"_s, u"--click"_s,
        u"WaterStartPanel"_s});
    QCOMPARE(second.status, 0);
    const QByteArray secondRecording = readFile(recording);
    QCOMPARE(secondRecording.count("startat "), 1);
    QVERIFY(secondRecording.contains("click WaterStartPanel"));
    QVERIFY(!secondRecording.contains("click CementStartPanel"));
    const QList<QByteArray> bothJournals = linesOf(readFile(journal));
    QCOMPARE(bothJournals.sliced(0, firstJournal.size()), firstJournal);
    QVERIFY(bothJournals.value(firstJournal.size()).startsWith("# Пуск консоли: "));
    const Run replayedAgain = sim({recording});
    QCOMPARE(replayedAgain.status, 0);
    QCOMPARE(linesOf(replayedAgain.out), withoutComments(bothJournals.sliced(firstJournal.size())));
}

// The common start, then the plant runs on its own until the cement dose is
// weighed; one more tick, and the console is killed. The recording replays
// to the journal the copy holds, and that holds every line of the run.
void TestRecordProcess::killedMidBatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recording = dir.filePath(u"session.rbu"_s);
    const QString journal = dir.filePath(u"journal.txt"_s);

    QProcess window;
    window.setProcessEnvironment(offscreen());
    // The picture only after a day: the clicks of --click come with it.
    window.start(QStringLiteral(RBU_CONSOLE),
        {u"--record"_s, recording, u"--journal"_s, journal, u"--screenshot"_s,
            dir.filePath(u"never.png"_s), u"--after-ticks"_s, u"86400"_s, u"--click"_s,
            u"StartingPanel"_s});
    QVERIFY(window.waitForStarted());
    // Eleven ticks weigh the first cement dose.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(journal).contains("Загружено 110кГ ЦЕМЕНТА"), 30'000);
    const qsizetype ticksThen = readFile(recording).count("tickat ");
    QTRY_VERIFY_WITH_TIMEOUT(readFile(recording).count("tickat ") > ticksThen, 5'000);
    window.kill(); // SIGKILL: no handler runs, nothing is flushed on the way out
    QVERIFY(window.waitForFinished());
    QCOMPARE(window.exitStatus(), QProcess::CrashExit);

    const QByteArray recorded = readFile(recording);
    QVERIFY(recorded.endsWith('\n'));
    QVERIFY(recorded.contains("click StartingPanel\n"));
    const Run replayed = sim({recording});
    QCOMPARE(replayed.status, 0);
    QCOMPARE(replayed.err, QByteArray());
    const QList<QByteArray> copied = withoutComments(linesOf(readFile(journal)));
    const QList<QByteArray> lines = linesOf(replayed.out);
    // A tick is recorded before it runs: killed in between, the replay has
    // that tick's lines, which the journal never showed.
    QVERIFY(lines.size() >= copied.size());
    QCOMPARE(lines.sliced(0, copied.size()), copied);
    const QByteArray lastStamp = lines.back().left(lines.back().indexOf(": "));
    for (const QByteArray &extra : lines.sliced(copied.size()))
        QVERIFY2(extra.startsWith(lastStamp + ": "), extra.constData());
    // Mid-batch: the doses were being weighed, no batch shipped yet.
    QVERIFY(copied.value(0).endsWith(": Нажата кнопка ОБЩИЙ ПУСК."));
    QVERIFY(!replayed.out.contains("Закр.задвижка СМЕСИТЕЛЯ"));
}

QTEST_GUILESS_MAIN(TestRecordProcess)
#include "tst_recordprocess.moc"

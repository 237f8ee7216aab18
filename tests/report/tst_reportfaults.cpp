// rbu-report as a hostile user and a broken machine use it: full disks under
// a PDF and CSV files, a closed or full standard output, pipes, FIFOs and
// standard input, unreadable files and names that are not UTF-8 in a folder,
// hard links, empty values and folders, recordings made in another zone and
// on the night the clocks go back, hundreds of overlapping recordings under a
// low descriptor limit; then the window's replay of a script of two billion
// ticks and rbu-sim's clock after a start with its offset. Each row is a bash
// line whose standard output tells what became of the files, figures and
// statuses; of standard error only the programs' own lines count, matched
// whole.
#include "automaticscript.h"
#include "shiftrecording.h"

#include "ownlines.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

struct Run {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Shell helpers every row may use: the consumption table of a text report,
// and the doses of its three dispensers added up.
const QString Helpers = u"figures() { sed -n '/^3\\. /,/^Выпущено/p'; }\n"
                        "doses() { awk '/^[123] /{s+=$(NF-1)} END{print s+0}'; }\n"_s;

Run bash(const QString &line, const QString &dir, const QString &data, bool inOwnMounts)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"R"_s, QStringLiteral(RBU_REPORT));
    env.insert(u"SIM"_s, QStringLiteral(RBU_SIM));
#ifdef RBU_CONSOLE
    env.insert(u"CONSOLE"_s, QStringLiteral(RBU_CONSOLE));
#endif
    env.insert(u"DIR"_s, dir);
    env.insert(u"DATA"_s, data);
    env.insert(u"TZ"_s, u"Europe/Moscow"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    const QString script = Helpers + line;
    // A small file system of its own needs mounts of its own.
    if (inOwnMounts)
        process.start(u"unshare"_s, {u"-rm"_s, u"bash"_s, u"-c"_s, script});
    else
        process.start(u"bash"_s, {u"-c"_s, script});
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        return {process.readAllStandardOutput(), "timed out"_ba, -1};
    }
    return {process.readAllStandardOutput(), process.readAllStandardError(),
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

void appendTwo(QByteArray &out, qint64 n)
{
    out += char('0' + n / 10 % 10);
    out += char('0' + n % 10);
}

// The automatic cycle (every empty bunker answered) as the window records
// it: a `tickat` a second from `startUtc`, each with the local time and the
// offset `offsetAt` gives for its instant.
QByteArray recording(
    const QDateTime &startUtc, int ticks, const std::function<int(const QDateTime &)> &offsetAt)
{
    const auto wall = [&offsetAt](const QDateTime &utc) {
        const int offset = offsetAt(utc);
        const QDateTime local = utc.toOffsetFromUtc(offset);
        QByteArray text = local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toLatin1();
        text += offset < 0 ? '-' : '+';
        appendTwo(text, std::abs(offset) / 3600);
        text += ':';
        appendTwo(text, std::abs(offset) / 60 % 60);
        return text;
    };
    QByteArray out = "startat " + wall(startUtc) + " ru_RU\n";
    qint64 second = 0;
    for (const QByteArray &line : rbu::test::automaticScript(ticks).text.split('\n')) {
        if (line.startsWith("click ")) {
            out += line + '\n';
        } else if (line.startsWith("tick ")) {
            for (qint64 k = line.mid(5).toLongLong(); k > 0; --k) {
                ++second;
                out += "tickat " + wall(startUtc.addSecs(second)) + ' '
                    + QByteArray::number(second * 1000) + '\n';
            }
        }
    }
    return out;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

bool longMode() { return qEnvironmentVariableIntValue("RBU_TEST_LONG") == 1; }

} // namespace

class TestReportFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void faults_data();
    void faults();

private:
    QTemporaryDir data;
    std::unique_ptr<QTemporaryDir> dir;
    std::optional<QString> noSmallDisk; // why a small tmpfs cannot be mounted
};

// The recordings every row reads, made once: ten minutes of the cycle at
// Moscow time, two minutes of it, and the night the clocks go back in Berlin
// from 01:30 summer time to 03:30 winter time.
void TestReportFaults::initTestCase()
{
    QVERIFY(data.isValid());
    const auto moscow = [](const QDateTime &) { return 3 * 3600; };
    const QDateTime eight(QDate(2026, 12, 15), QTime(5, 0), Qt::UTC);
    write(data.filePath(u"good.rbu"_s), recording(eight, 600, moscow));
    write(data.filePath(u"short.rbu"_s), recording(eight, 120, moscow));
    const QDateTime changes(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
    write(data.filePath(u"night.rbu"_s),
        recording(QDateTime(QDate(2026, 10, 24), QTime(23, 30), Qt::UTC), 3 * 3600,
            [&changes](const QDateTime &utc) { return utc < changes ? 2 * 3600 : 3600; }));
    // The operator answers bunker 1 running empty (08:01:59) 21 s later, the
    // wall clock set back an hour from 08:02:00; and an eight-hour shift with
    // every empty bunker answered 10 s later.
    rbu::test::ShiftPlan clockBack;
    clockBack.ticks = 200;
    clockBack.answerAfter = 21;
    clockBack.wallAhead = [](int tick) { return tick >= 120 ? qint64{-3'600'000} : qint64{0}; };
    write(data.filePath(u"clockback.rbu"_s), rbu::test::automaticShift(clockBack).text);
    rbu::test::ShiftPlan shift;
    shift.ticks = 8 * 3600;
    shift.answerAfter = 10;
    write(data.filePath(u"shift.rbu"_s), rbu::test::automaticShift(shift).text);
    QVERIFY(QFile::setPermissions(data.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther));

    const Run probe = bash(u"mkdir m && mount -t tmpfs -o size=200k tmpfs m && echo mounted"_s,
        data.path(), data.path(), true);
    if (probe.out != "mounted\n")
        noSmallDisk = QString::fromLocal8Bit(probe.err).trimmed();
}

void TestReportFaults::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestReportFaults::faults_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("smallDisk"); // run in a mount namespace of its own
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err"); // a regular expression for the rbu- lines

    // T1: a PDF on a full disk: the old one stays, no temporary file is left.
    QTest::newRow("T1 a PDF onto a full tmpfs, and over an old one")
        << u"mkdir small && mount -t tmpfs -o size=200k tmpfs small && printf old > small/old.pdf "
           "&& head -c 190000 /dev/zero > small/fill; $R --pdf small/x.pdf $DATA/good.rbu; "
           "echo $?; $R --pdf small/old.pdf $DATA/good.rbu; echo $?; cat small/old.pdf; echo; "
           "ls -A small"_s
        << true << "3\n3\nold\nfill\nold.pdf\n"_ba
        << u"rbu-report: small/x.pdf: No space left on device\n"
           "rbu-report: small/old.pdf: No space left on device"_s;
    QTest::newRow("T1 a PDF over an old one, past the file size limit")
        << u"printf old > old.pdf; (trap '' XFSZ; ulimit -f 4; $R --report consumption --pdf "
           "old.pdf $DATA/good.rbu); echo $?; cat old.pdf; echo; ls -A"_s
        << false << "3\nold\nold.pdf\n"_ba << u"rbu-report: old.pdf: File too large"_s;
    QTest::newRow("T1 a PDF onto /dev/full")
        << u"$R --pdf /dev/full $DATA/good.rbu; echo $?"_s << false << "3\n"_ba
        << u"rbu-report: /dev/full: No space left on device"_s;
    QTest::newRow("T1 a PDF through a link: the link stays, the file it leads to is replaced")
        << u"mkdir shifts && printf old > shifts/a.pdf && ln -s shifts/a.pdf latest.pdf; "
           "$R --pdf latest.pdf $DATA/short.rbu; echo $?; test -L latest.pdf && echo link; "
           "head -c 5 shifts/a.pdf; echo; ls -A shifts"_s
        << false << "0\nlink\n%PDF-\na.pdf\n"_ba << QString();
    QTest::newRow("T1 a PDF whole otherwise")
        << u"$R --pdf r.pdf $DATA/good.rbu; echo $?; pdfinfo r.pdf | grep -c '^Pages:'; ls -A"_s
        << false << "0\n1\nr.pdf\n"_ba << QString();

    // T2: CSV files on a full disk: all of them in place, or none.
    QTest::newRow("T2 CSV onto a full tmpfs over old files")
        << u"mkdir small && mount -t tmpfs -o size=200k tmpfs small && mkdir small/c && "
           "echo old > small/c/alarms.csv && echo old > small/c/consumption.csv && "
           "head -c 195000 /dev/zero > small/fill; $R --csv small/c $DATA/good.rbu; echo $?; "
           "cat small/c/*.csv; ls -A small/c"_s
        << true << "3\nold\nold\nalarms.csv\nconsumption.csv\n"_ba
        << u"rbu-report: small/c/(journal|alarms|consumption|recipes)\\.csv: No space left on "
           "device"_s;
    QTest::newRow("T2 CSV past the file size limit")
        << u"mkdir c && echo old > c/alarms.csv; (trap '' XFSZ; ulimit -f 2; "
           "$R --csv c $DATA/good.rbu); echo $?; cat c/alarms.csv; ls -A c"_s
        << false << "3\nold\nalarms.csv\n"_ba << u"rbu-report: c/journal\\.csv: File too large"_s;

    // T3: a pipe, standard input and a FIFO, each read once.
    QTest::newRow("T3 a pipe gives the file's figures")
        << u"$R --report consumption $DATA/good.rbu | figures > file.txt; "
           "$R --report consumption <(cat $DATA/good.rbu) | figures > pipe.txt; echo $?; "
           "cmp file.txt pipe.txt && grep -c ЦЕМЕНТ pipe.txt"_s
        << false << "0\n1\n"_ba << QString();
    QTest::newRow("T3 standard input as - and /dev/stdin, once")
        << u"$R --report consumption $DATA/good.rbu | figures > file.txt; "
           "cat $DATA/good.rbu | $R --report consumption - /dev/stdin | figures > in.txt; "
           "echo $?; cmp file.txt in.txt && echo same"_s
        << false << "0\nsame\n"_ba << QString();
    QTest::newRow("T3 a FIFO written a moment later")
        << u"$R --report consumption $DATA/good.rbu | figures > file.txt; mkfifo f.rbu; "
           "(sleep 1; cat $DATA/good.rbu > f.rbu) & timeout 20 $R --report consumption f.rbu "
           "| figures > fifo.txt; echo ${PIPESTATUS[0]}; cmp file.txt fifo.txt && echo same"_s
        << false << "0\nsame\n"_ba
        << u"rbu-report: waiting for a process to write the recording to f.rbu"_s;

    // T4: nothing in a folder passed over without a word; names as bytes.
    QTest::newRow("T4 an unreadable recording in a folder")
        << u"mkdir -p shift && cp $DATA/good.rbu $DATA/short.rbu shift/ && "
           "chmod 755 . shift && chmod 644 shift/good.rbu && chmod 000 shift/short.rbu; "
           "[ $(id -u) = 0 ] && as='setpriv --reuid=nobody --regid=nogroup --clear-groups'; "
           "$as $R --report consumption shift > out.txt; echo $?; "
           "grep -c 'shift/short.rbu: не читается: Permission denied' out.txt"_s
        << false << "1\n1\n"_ba << u"rbu-report: shift/short\\.rbu: Permission denied"_s;
    QTest::newRow("T4 a name that is not UTF-8, in a folder and alone")
        << u"mkdir -p shift && cp $DATA/short.rbu \"shift/$(printf 'smena\\377\\376.rbu')\" && "
           "cp $DATA/short.rbu shift/смена.rbu; $R --report consumption shift | grep -c "
           "'shift/smena\\\\xff\\\\xfe.rbu$\\|shift/смена.rbu$'; "
           "$R --report consumption \"shift/$(printf 'smena\\377\\376.rbu')\" > one.txt; echo $?; "
           "$R --report consumption $DATA/short.rbu | figures | cmp - <(figures < one.txt) && "
           "echo same; rm -r shift"_s
        << false << "2\n0\nsame\n"_ba << QString();
    QTest::newRow("T4 a folder that cannot be listed")
        << u"mkdir -p shift && chmod 000 shift; "
           "[ $(id -u) = 0 ] && as='setpriv --reuid=nobody --regid=nogroup --clear-groups'; "
           "chmod 755 .; $as $R shift $DATA/short.rbu > /dev/null; echo $?; chmod 755 shift"_s
        << false << "1\n"_ba << u"rbu-report: shift: Permission denied"_s;

    // T5: a hard link and other spellings read once.
    QTest::newRow("T5 a hard link and other spellings, once")
        << u"cp $DATA/good.rbu a.rbu && ln a.rbu hard.rbu && ln -s a.rbu soft.rbu; "
           "$R --report consumption a.rbu | figures > once.txt; "
           "$R --report consumption a.rbu hard.rbu ./a.rbu soft.rbu $DIR/a.rbu . | figures "
           "> all.txt; cmp once.txt all.txt && echo same"_s
        << false << "same\n"_ba << QString();

    // T7: --from and --to are the local times the recordings show.
    QTest::newRow("T7 the same period in any zone of the machine")
        << u"for z in UTC Europe/Moscow Asia/Vladivostok America/New_York; do TZ=$z $R "
           "--from 2026-12-15T08:02:00 --to 2026-12-15T08:07:00 $DATA/good.rbu | md5sum; "
           "done | uniq | wc -l; TZ=UTC $R --from 2026-12-15T08:02:00 --to 2026-12-15T08:07:00 "
           "$DATA/good.rbu | sed -n 2p"_s
        << false << "1\nПериод: с 15.12.26 08:02:00 до 15.12.26 08:07:00 по часам записей\n"_ba
        << QString();
    QTest::newRow("T7 a period written with its offsets")
        << u"TZ=UTC $R --report consumption --from 2026-12-15T08:02:00 --to 2026-12-15T08:07:00 "
           "$DATA/good.rbu | figures > local.txt; TZ=Asia/Vladivostok $R --report consumption "
           "--from 2026-12-15T05:02:00+00:00 --to 2026-12-15T08:07:00+03:00 $DATA/good.rbu > "
           "offset.txt; sed -n 2p offset.txt; figures < offset.txt | cmp - local.txt && "
           "echo same; [ $(doses < local.txt) -gt 0 ] && echo counted"_s
        << false
        << "Период: с 15.12.26 05:02:00 UTC+00:00 до 15.12.26 08:07:00 UTC+03:00\nsame\n"
           "counted\n"_ba
        << QString();

    // T8: the night the clocks go back: the hour from 02:00 comes twice.
    QTest::newRow("T8 periods that tile the night the clocks go back add up")
        << u"export TZ=Europe/Berlin; p() { $R --report consumption $@ $DATA/night.rbu | doses; }; "
           "a=$(p --from 2026-10-25T01:30:00 --to 2026-10-25T02:00:00); "
           "b=$(p --from 2026-10-25T02:00:00 --to 2026-10-25T03:00:00); "
           "c=$(p --from 2026-10-25T03:00:00 --to 2026-10-25T03:30:00); "
           "w=$(p --from 2026-10-25T01:30:00 --to 2026-10-25T03:30:00); "
           "[ $((a + b + c)) = $w ] && echo tiles; [ $b -gt $((a + c)) ] && echo both hours"_s
        << false << "tiles\nboth hours\n"_ba << QString();

    // T6: an alarm's length by the monotonic clock, its stamps as shown.
    QTest::newRow("T6 a wall clock set back an hour inside an alarm")
        << u"$R --report alarms --csv c $DATA/clockback.rbu; tail -n +2 c/alarms.csv | tr -d "
           u"'\\r'; "
           "$R --report alarms $DATA/clockback.rbu | grep '^Нет цемента' | tr -s ' '"_s
        << false
        << "Нет цемента,1,2026-12-15T08:01:59+03:00,2026-12-15T07:02:20+03:00,21,false\n"
           "Нет цемента 1 15.12.26 08:01:59 15.12.26 07:02:20 0:00:21\n"_ba
        << QString();

    // T9: an alarm ends with the cement restart, also when the dose was full.
    QTest::newRow("T9 every alarm of a shift as long as the operator took to answer")
        << u"$R --report alarms --csv c $DATA/shift.rbu; tail -n +2 c/alarms.csv | "
           "cut -d, -f5 | sort | uniq -c | tr -s ' '"_s
        << false << " 198 10\n"_ba << QString();

    // T10, T11: standard output closed or full; empty values and folders.
    QTest::newRow("T10 standard output closed")
        << u"$R $DATA/short.rbu >&-; echo $?"_s << false << "3\n"_ba
        << u"rbu-report: cannot write the output: Bad file descriptor"_s;
    QTest::newRow("T10 standard output full")
        << u"$R $DATA/short.rbu >/dev/full; echo $?"_s << false << "3\n"_ba
        << u"rbu-report: cannot write the output: No space left on device"_s;
    QTest::newRow("T11 empty names refused")
        << u"$R --csv '' $DATA/short.rbu; echo $?; $R --pdf '' $DATA/short.rbu; echo $?; ls -A"_s
        << false << "2\n2\n"_ba
        << u"rbu-report: --csv needs a name, not an empty one\n"
           "rbu-report: --pdf needs a name, not an empty one"_s;
    QTest::newRow("T11 folders without recordings")
        << u"mkdir empty other && touch other/notes.txt; $R empty > out.txt; echo $?; "
           "$R other $DATA/short.rbu > /dev/null; echo $?"_s
        << false << "1\n0\n"_ba
        << u"rbu-report: empty: no recording in this folder \\(no file named \\*\\.rbu\\)\n"
           "rbu-report: no recording to report\n"
           "rbu-report: other: no recording in this folder \\(no file named \\*\\.rbu\\)"_s;

    // T12: hundreds of overlapping recordings under a low descriptor limit.
    const int many = longMode() ? 3000 : 300;
    QTest::newRow("T12 overlapping recordings, more than descriptors")
        << u"mkdir many && for i in $(seq %1); do cp $DATA/short.rbu many/$i.rbu; done; "
           "one=$($R --report consumption $DATA/short.rbu | doses); "
           "(ulimit -n 32; $R --report consumption many > all.txt); echo $?; "
           "[ $(doses < all.txt) = $((one * %1)) ] && echo all counted"_s.arg(many)
        << false << "0\nall counted\n"_ba << QString();

#ifdef RBU_CONSOLE
    // T13: the window shows at once for a script of any length of time.
    QTest::newRow("T13 a replay of two billion ticks opens at once")
        << u"printf 'startat 2026-12-15T08:00:00.000 ru_RU\\ntick 2147483647\\n' > b.rbu; "
           "XDG_RUNTIME_DIR=$DIR timeout 20 $CONSOLE --replay b.rbu --speed max "
           "--screenshot s.png --after-ticks 0; echo $?; test -s s.png && echo picture"_s
        << false << "0\npicture\n"_ba << QString();
#endif

    // T14: after a start with its offset, `tick` keeps that offset.
    QTest::newRow("T14 the same stamps in every zone")
        << u"printf 'startat 2026-12-15T08:00:00.000+03:00 ru_RU\\nclick CementStartPanel\\n"
           "tick 11\\n' > l.rbu; for z in UTC Asia/Vladivostok; do TZ=$z $SIM l.rbu | sed -n 2p; "
           "done"_s
        << false
        << "08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)\n"
           "08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)\n"_ba
        << QString();
}

void TestReportFaults::faults()
{
    QFETCH(QString, line);
    QFETCH(bool, smallDisk);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    if (smallDisk && noSmallDisk)
        QSKIP(qPrintable(u"cannot mount a small tmpfs in a namespace of its own ("_s + *noSmallDisk
            + u"); the rows past the file size limit stand for it"_s));

    const Run run = bash(line, dir->path(), data.path(), smallDisk);
    const QString ownErr = rbu::test::programsOwnLines(run.err);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(ownErr).hasMatch(),
        qPrintable(ownErr));
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, 0);
}

QTEST_GUILESS_MAIN(TestReportFaults)
#include "tst_reportfaults.moc"

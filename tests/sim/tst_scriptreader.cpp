// The one reader of scripts and recordings that rbu-sim, the window's replay
// and rbu-report share: the lines with the rule for what a crash leaves, read
// the same from memory, from a file and from a file that lets go of its
// descriptor between blocks; the `tickat` reading; a check that reads every
// line of a script without playing its ticks, and tells them as a run would.
#include "recording.h"
#include "scenario.h"
#include "scriptfile.h"
#include "scriptreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

using namespace Qt::StringLiterals;
using namespace rbu::sim;

namespace
{

// How a script reads, one entry a call of ScriptLines::next().
QStringList trace(ScriptReader &reader)
{
    // Each call of next() gives one entry: a line as its number and at most its first 20
    // characters, or one last entry for the end, for a cut-off recording (named by the number of
    // the unfinished line) or for a fault (named by the fault's own line).
    ScriptLines lines(reader);
    QStringList seen;
    for (;;) {
        switch (lines.next()) {
        case ScriptLines::Status::Line:
            // first() needs a count no larger than the string, hence the min; "startat
            // 2026-12-15T08:00:00.000+03:00 ru_RU" is shown as "startat 2026-12-15T0", its first
            // 20 characters.
            seen << u"%1: %2"_s.arg(lines.number())
                        .arg(QString::fromUtf8(lines.line().data(), qsizetype(lines.line().size()))
                                 .first(std::min<qsizetype>(qsizetype(lines.line().size()), 20)));
            continue;
        case ScriptLines::Status::End:
            return seen << u"end"_s;
        case ScriptLines::Status::CutOff:
            return seen << u"cut at %1"_s.arg(lines.number());
        case ScriptLines::Status::Fault:
            return seen << u"fault at %1: %2"_s.arg(lines.fault().line).arg(lines.fault().what);
        }
    }
}

// Aborts the whole test on an open failure or a short write, so no test goes on to read a partial
// file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// ScriptFile::open gives a variant, and anything other than an opened ScriptFile ends the test.
ScriptFile openFile(const QString &path)
{
    auto opened = ScriptFile::open(QFile::encodeName(path));
    if (!std::holds_alternative<ScriptFile>(opened))
        qFatal("cannot open %s", qPrintable(path));
    return std::move(std::get<ScriptFile>(opened));
}

// A recording opens with a startat line; Tick is a complete tickat line one second after it, with
// a monotonic reading of 1000. Both end in a newline, so appending them keeps line boundaries.
const QByteArray Start = "startat 2026-12-15T08:00:00.000+03:00 ru_RU\n";
const QByteArray Tick = "tickat 2026-12-15T08:00:01.000+03:00 1000\n";

// tzset makes the C library take up the new TZ, so local time for the calls that follow uses that
// zone.
void inZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestScriptReader : public QObject
{
    Q_OBJECT

private slots:
    // Resets the zone so a zone set for one row, such as Europe/Berlin, does not carry into later
    // tests.
    void cleanup() { inZone("UTC"); }

    // The rows set the crash rule apart: a script without startat reads NULs and a missing last
    // newline as ordinary text, while a recording that ends in an unfinished or all-NUL line is
    // cut off there, and damage followed by more lines is a fault.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("expected");
        const QString damaged = u"cut off or holding a NUL byte, with more lines after it: the "
                                "recording is damaged"_s;
        QTest::newRow("a script's last line without its newline")
            << "click A\ntick"_ba << QStringList{u"1: click A"_s, u"2: tick"_s, u"end"_s};
        QTest::newRow("a recording's last line without its newline")
            << Start + "click A\ntickat 2026"_ba
            << QStringList{u"1: startat 2026-12-15T0"_s, u"2: click A"_s, u"cut at 3"_s};
        QTest::newRow("a recording's last line of NUL bytes")
            << Start + Tick + QByteArray(7, '\0') + '\n'
            << QStringList{
                   u"1: startat 2026-12-15T0"_s, u"2: tickat 2026-12-15T08"_s, u"cut at 3"_s};
        QTest::newRow("NUL bytes in the middle: damage")
            << Start + "click CementStartPanel\n"_ba + Tick + QByteArray(4, '\0') + '\n' + Tick
            << QStringList{u"1: startat 2026-12-15T0"_s, u"2: click CementStartPan"_s,
                   u"3: tickat 2026-12-15T08"_s, u"fault at 4: "_s + damaged};
        QTest::newRow("comments before the start")
            << "# recorded\n\n"_ba + Start + "tickat 20"_ba
            << QStringList{
                   u"1: # recorded"_s, u"2: "_s, u"3: startat 2026-12-15T0"_s, u"cut at 4"_s};
        QTest::newRow("NUL bytes in a script that is no recording")
            << "click A\n"_ba + QByteArray(3, '\0') + "\ntick\n"_ba
            << QStringList{
                   u"1: click A"_s, u"2: "_s + QString(3, QChar(0)), u"3: tick"_s, u"end"_s};
        // One byte over LongestLine gives a fault that names the bound.
        QTest::newRow("a line too long")
            << Start + QByteArray(LongestLine + 1, 'x') + '\n'
            << QStringList{u"1: startat 2026-12-15T0"_s,
                   u"fault at 2: longer than %1 bytes"_s.arg(qulonglong(LongestLine))};
    }

    // The same lines from memory, from a file, and from a file that gives
    // its descriptor back after every line.
    void lines()
    {
        // All three readers must give the same trace for each row.
        QFETCH(QByteArray, script);
        QFETCH(QStringList, expected);
        std::istringstream stream(script.toStdString());
        StreamScriptReader fromMemory(stream);
        QCOMPARE(trace(fromMemory), expected);

        QTemporaryDir dir;
        const QString path = writeFile(dir, u"s.rbu"_s, script);
        ScriptFile file = openFile(path);
        FileScriptReader fromFile(file);
        QCOMPARE(trace(fromFile), expected);

        // The first line is read with the descriptor open; after each park(), the later lines of
        // these short scripts still come while the descriptor stays released.
        ScriptFile parked = openFile(path);
        FileScriptReader parking(parked);
        ScriptLines lines(parking);
        QStringList seen;
        while (lines.next() == ScriptLines::Status::Line) {
            QCOMPARE(parked.descriptor() < 0, lines.number() > 1);
            parking.park();
            seen << QString::number(lines.number());
        }
        // seen holds only the Line entries, while expected ends with one closing entry, so the
        // sizes differ by one when the parking reader gave as many lines.
        QCOMPARE(seen.size() + 1, expected.size());
    }

    // A file that lets its descriptor go and is replaced meanwhile is not read
    // on as if it were the same.
    void parkedFileReplaced()
    {
        // Three complete lines, so the reader parked after the first still has lines to read when
        // the path is replaced.
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"r.rbu"_s, Start + Tick + Tick);
        ScriptFile file = openFile(path);
        FileScriptReader reader(file);
        std::string line;
        QCOMPARE(reader.next(line), ScriptReader::Status::Line);
        reader.park();
        // Made while the first still is: it cannot take its inode.
        writeFile(dir, u"other.rbu"_s, Start);
        // rename puts the new file at the old path in one step, so the parked reader finds a
        // different file where its file was.
        QVERIFY(std::rename(QFile::encodeName(dir.filePath(u"other.rbu"_s)).constData(),
                    QFile::encodeName(path).constData())
            == 0);
        // The reader reports Failed, not the new file's lines.
        QCOMPARE(reader.next(line), ScriptReader::Status::Failed);
        QCOMPARE(reader.failure(), u"the file was replaced while it was read"_s);
    }

    // Two names of one file, and standard input under its two names.
    void oneFileByItsIdentity()
    {
        // Identities are compared by the file they reach, not by the text of the path.
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"a.rbu"_s, Start);
        // QFile::link makes a symbolic link, a second name of a.rbu.
        QVERIFY(QFile::link(path, dir.filePath(u"link.rbu"_s)));
        const auto identity = [](const QString &name) {
            return std::get<FileIdentity>(identityOf(QFile::encodeName(name)));
        };
        QCOMPARE(identity(dir.filePath(u"link.rbu"_s)), identity(path));
        // Removing "sub/../" leaves the directory followed by "./a.rbu", a path with a "."
        // component that still names a.rbu.
        QCOMPARE(identity(dir.filePath(u"./sub/../a.rbu"_s).replace(u"sub/../"_s, QString())),
            identity(path));
        // Standard input is read as a stream and has the identity of /dev/stdin.
        const auto input = ScriptFile::standardInput();
        QVERIFY(std::get<ScriptFile>(input).isStream());
        QCOMPARE(std::get<ScriptFile>(input).identity(), identity(u"/dev/stdin"_s));
    }

    // For a good line, wall holds the instant in UTC and offset the seconds east of UTC that the
    // line gave; for a bad line, wall holds the whole message and the other columns are unused.
    void tickAt_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("wall"); // the instant in UTC, or the error
        QTest::addColumn<int>("offset");
        QTest::addColumn<qint64>("monotonic");
        const QString expected
            = u" (expected YYYY-MM-DDTHH:MM:SS.zzz+HH:MM and milliseconds since the start)"_s;
        QTest::newRow("the window's form")
            << "tickat 2026-12-15T08:00:01.003+03:00 1003"_ba << u"2026-12-15T05:00:01.003Z"_s
            << 3 * 3600 << qint64{1003};
        // 08:00:01.003 at -04:56:02 is 4:56:02 behind UTC, so adding it gives 12:56:03.003Z.
        QTest::newRow("an offset with seconds")
            << "tickat 2026-12-15T08:00:01.003-04:56:02 1003"_ba << u"2026-12-15T12:56:03.003Z"_s
            << -(4 * 3600 + 56 * 60 + 2) << qint64{1003};
        QTest::newRow("a leap day") << "tickat 2028-02-29T23:59:59.999+00:00 5"_ba
                                    << u"2028-02-29T23:59:59.999Z"_s << 0 << qint64{5};
        QTest::newRow("blanks around and between")
            << "  tickat \t 2026-12-15T08:00:01.003+03:00   17\t"_ba
            << u"2026-12-15T05:00:01.003Z"_s << 3 * 3600 << qint64{17};
        // 2026 is no leap year, so 29 February fails.
        QTest::newRow("no such day")
            << "tickat 2026-02-29T08:00:01.003+03:00 1"_ba
            << u"bad wall clock reading: 2026-02-29T08:00:01.003+03:00"_s + expected << 0
            << qint64{0};
        QTest::newRow("hour 24") << "tickat 2026-12-15T24:00:01.003+03:00 1"_ba
                                 << u"bad wall clock reading: 2026-12-15T24:00:01.003+03:00"_s
                + expected << 0 << qint64{0};
        QTest::newRow("no offset")
            << "tickat 2026-12-15T08:00:01.003 1"_ba
            << u"bad wall clock reading: 2026-12-15T08:00:01.003"_s + expected << 0 << qint64{0};
        QTest::newRow("a monotonic reading of sixteen digits")
            << "tickat 2026-12-15T08:00:01.003+03:00 1234567890123456"_ba
            << u"bad monotonic clock reading: 1234567890123456"_s + expected << 0 << qint64{0};
    }

    // The one reading of `tickat`: the line read in place and the same
    // argument read as text give the same readings, or the same error.
    void tickAt()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, wall);
        QFETCH(int, offset);
        QFETCH(qint64, monotonic);
        const auto inPlace
            = readTickAtLine(std::string_view(line.constData(), std::size_t(line.size())));
        // The optional is empty only when the line is not a tickat command at all; a tickat with
        // bad arguments gives a value holding the message.
        QVERIFY(inPlace);
        const QString text = QString::fromLatin1(line).trimmed();
        // sliced(7) drops "tickat" and one blank; in the blanks row "\t 2026…" remains, so the
        // text reader must also skip blanks before the instant.
        const auto asText = parseTickAtArgument(QStringView(text).sliced(7));
        for (const auto *read : {&*inPlace, &asText}) {
            // An error row compares the message with the wall column and skips the readings.
            if (const auto *why = std::get_if<QString>(read)) {
                QCOMPARE(*why, wall);
                continue;
            }
            const TickAt &tick = std::get<TickAt>(*read);
            const QDateTime utc = QDateTime::fromString(wall, Qt::ISODateWithMs);
            QVERIFY(utc.isValid());
            // QDateTime equality compares instants, so the offset is checked on its own in the
            // next line.
            QCOMPARE(tick.reading.wall, utc);
            QCOMPARE(tick.reading.wall.offsetFromUtc(), offset);
            QCOMPARE(tick.utcMs, utc.toMSecsSinceEpoch());
            QCOMPARE(tick.offsetSeconds, offset);
            QCOMPARE(tick.reading.monotonic.count(), monotonic);
        }
        // A plain tick and a word that only begins with tickat are not tickat lines, so they give
        // no value.
        QVERIFY(!readTickAtLine("tick 5"));
        QVERIFY(!readTickAtLine("tickatx 2026-12-15T08:00:01.003+03:00 1"));
    }

    // A script of two billion ticks checked at once; the check tells the
    // ticks as a run tells them, split where the local offset changes.
    void checkPlaysNoTicks_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<qint64>("events"); // that the check tells of
        // One event carries all 2147483647 ticks without playing them.
        QTest::newRow("a lifetime of ticks")
            << "UTC"_ba << u"2026-12-15T08:00:00"_s << "tick 2147483647\n"_ba << qint64{1};
        // Three events: the click is no tick, tick 5000 ends before the local offset changes, and
        // tick 3000, played after it, is split where the offset changes.
        QTest::newRow("across the night the clocks go back")
            << "Europe/Berlin"_ba << u"2026-10-25T01:30:00"_s
            << "click CementStartPanel\ntick 5000\nadvance 300\ntick 3000\n"_ba << qint64{3};
        QTest::newRow("after a start with its offset")
            << "Europe/Berlin"_ba << u"2026-10-25T01:30:00"_s
            << "startat 2026-10-25T01:30:00.000+02:00 de_DE\ntick 8000\n"_ba << qint64{1};
        QTest::newRow("after a recorded tick")
            << "Europe/Berlin"_ba << u"2026-10-25T01:30:00"_s
            << "tickat 2026-10-25T01:30:01.000+02:00 1000\ntick 8000\n"_ba << qint64{2};
    }

    // The same script runs twice on fresh runners, once as a check and once played, and only Tick
    // events are kept from each.
    void checkPlaysNoTicks()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QByteArray, script);
        QFETCH(qint64, events);
        inZone(zone.constData());
        const QDateTime startTime = QDateTime::fromString(start, Qt::ISODate);
        const auto ticksOf = [&](bool check) {
            std::vector<ScriptEvent> seen;
            ScenarioRunner runner(startTime, QLocale::c());
            if (check)
                runner.checkWithoutTicks();
            runner.observe([&seen](const ScriptEvent &e) {
                if (e.kind == ScriptEvent::Kind::Tick)
                    seen.push_back(e);
            });
            std::istringstream in(script.toStdString());
            const auto error = runner.run(in);
            // Every script here is valid, so an error ends the test instead of comparing empty
            // lists.
            if (error)
                qFatal("%s", qPrintable(error->what));
            return seen;
        };
        const auto checked = ticksOf(true);
        QCOMPARE(qint64(checked.size()), events);
        // The two-billion row is never played; it only shows the check tells all the ticks in one
        // event.
        if (script.contains("2147483647")) {
            QCOMPARE(checked.front().ticks, qint64{2147483647});
            return;
        }
        // Each checked event of n ticks stands for n played ticks one second apart: an event at
        // monotonic 1000 with 3 ticks must match played readings 1000, 2000 and 3000, with the
        // same wall steps and offset.
        const auto run = ticksOf(false);
        std::size_t at = 0;
        for (const ScriptEvent &e : checked)
            for (qint64 k = 0; k < e.ticks; ++k, ++at) {
                QVERIFY(at < run.size());
                const rbu::ClockReading &played = run[at].reading;
                QCOMPARE(e.reading.wall.addMSecs(k * 1000), played.wall);
                QCOMPARE(e.reading.wall.offsetFromUtc(), played.wall.offsetFromUtc());
                QCOMPARE(e.reading.monotonic.count() + k * 1000, played.monotonic.count());
            }
        // After the expansion, no played tick may be left over.
        QCOMPARE(at, run.size());
    }

    // A check finds what a run finds, at the same line.
    void checkFindsTheSameErrors_data()
    {
        QTest::addColumn<QByteArray>("script");
        // The tickat gives 2999 after 3 ticks have already taken the monotonic clock to 3000, so
        // the clock would go back; the check must find this without playing the ticks.
        QTest::newRow("a monotonic clock that goes back")
            << "tick 3\ntickat 2026-12-15T08:00:01.000+03:00 2999\n"_ba;
        QTest::newRow("an unknown panel after ticks") << "tick 100000\nclick NoSuchPanel\n"_ba;
        QTest::newRow("a malformed count") << "tick 5\ntick -1\n"_ba;
        QTest::newRow("a get of nothing") << "tick\nget Nothing\n"_ba;
        QTest::newRow("damage") << Start + Tick + QByteArray(2, '\0') + '\n' + Tick;
    }

    // Both runs must fail, and the check must give the same line and message as the played run.
    void checkFindsTheSameErrors()
    {
        QFETCH(QByteArray, script);
        const auto errorOf = [&script](bool check) {
            ScenarioRunner runner(QDateTime(QDate(2026, 12, 15), QTime(8, 0)), QLocale::c());
            if (check)
                runner.checkWithoutTicks();
            std::istringstream in(script.toStdString());
            return runner.run(in);
        };
        const auto checked = errorOf(true);
        const auto run = errorOf(false);
        QVERIFY(checked && run);
        QCOMPARE(checked->line, run->line);
        QCOMPARE(checked->what, run->what);
    }
};

// Builds a main without a GUI application, as these tests open no windows.
QTEST_GUILESS_MAIN(TestScriptReader)
#include "tst_scriptreader.moc"

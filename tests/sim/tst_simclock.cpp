// rbu-sim's clock and the window's read the local time zone as the C library
// does, for every form of TZ it accepts: a zone name, a path, ":path", a
// "right/" zone that counts leap seconds, a POSIX rule. The simulated clock
// converts the start once and then adds the offset in force; over a year,
// across every change of offset, it must read what localtime_r reads at the
// same instant, and so must Qt's local time, which the window shows.
#include "scenario.h"

#include <QLocale>
#include <QProcess>
#include <QTest>

#include <ctime>
#include <optional>

using namespace Qt::StringLiterals;
using rbu::sim::SimulatedWallClock;

namespace
{

// Sets TZ for the life of the object, and puts the old one back.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray &zone)
        : saved(qgetenv("TZ")), hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray saved;
    bool hadZone;
};

// The C library's own reading of the local time at a UTC second.
QDateTime systemLocal(std::time_t utc)
{
    std::tm local{};
    localtime_r(&utc, &local);
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        QTime(local.tm_hour, local.tm_min, local.tm_sec), Qt::UTC);
}

std::time_t systemUtc(QDate date, QTime time)
{
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    local.tm_sec = time.second();
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The local date and time of a reading, without its zone.
QDateTime wallOf(const QDateTime &reading)
{
    return QDateTime(reading.date(), reading.time(), Qt::UTC);
}

} // namespace

class SimulatedClockTest : public QObject
{
    Q_OBJECT

private slots:
    void followsTheSystemZone_data();
    void followsTheSystemZone();
    void rbuSimReadsTheZoneAsTheSystem_data();
    void rbuSimReadsTheZoneAsTheSystem();
};

static void zones()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("changes"); // of offset in the year, at least
    QTest::newRow("a zone name") << "Europe/Berlin"_ba << 2;
    QTest::newRow("a path") << "/usr/share/zoneinfo/Asia/Tokyo"_ba << 0;
    QTest::newRow("a colon and a path") << ":/usr/share/zoneinfo/America/New_York"_ba << 2;
    // Summer time half an hour ahead.
    QTest::newRow("a colon and a name") << ":Australia/Lord_Howe"_ba << 2;
    QTest::newRow("leap seconds, UTC") << "right/UTC"_ba << 0;
    // Whether the C library applies summer time past the zone file's last
    // leap second depends on the zone file; the clock follows it either way.
    QTest::newRow("leap seconds, a zone with summer time") << "right/Europe/Berlin"_ba << 0;
    QTest::newRow("a POSIX rule") << "EST5EDT,M3.2.0,M11.1.0"_ba << 2;
    QTest::newRow("a POSIX offset") << "<+0330>-3:30"_ba << 0;
    QTest::newRow("UTC") << "UTC"_ba << 0;
}

void SimulatedClockTest::followsTheSystemZone_data() { zones(); }

// A year from the start, a reading every Step seconds and every second around a
// change of offset.
void SimulatedClockTest::followsTheSystemZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, changes);
    const ZoneScope scope(zone);
    const QDate startDate(2026, 1, 1);
    const QTime startTime(0, 30, 15);
    const std::time_t start = systemUtc(startDate, startTime);
    SimulatedWallClock clock(QDateTime(startDate, startTime));

    auto compareAt = [&](qint64 elapsed) -> std::optional<QString> {
        const QDateTime simulated = wallOf(clock.at(elapsed * 1000));
        const QDateTime system = systemLocal(start + elapsed);
        const QDateTime qtLocal
            = wallOf(QDateTime::fromSecsSinceEpoch(start + elapsed, Qt::LocalTime));
        if (simulated == system && qtLocal == system)
            return std::nullopt;
        return u"%1 s after the start: simulated %2, window %3, localtime_r %4"_s.arg(elapsed).arg(
            simulated.toString(Qt::ISODate), qtLocal.toString(Qt::ISODate),
            system.toString(Qt::ISODate));
    };
    constexpr qint64 Step = 127;
    int changesSeen = 0;
    qint64 previousOffset = SimulatedWallClock::localOffset(start);
    for (qint64 elapsed = 0; elapsed < qint64{366} * 86400; elapsed += Step) {
        const qint64 offset = SimulatedWallClock::localOffset(start + elapsed);
        if (offset != previousOffset) {
            ++changesSeen;
            for (qint64 second = elapsed - Step; second <= elapsed + 1; ++second)
                if (const auto fault = compareAt(second))
                    QFAIL(qPrintable(*fault));
            previousOffset = offset;
        }
        if (const auto fault = compareAt(elapsed))
            QFAIL(qPrintable(*fault));
    }
    QVERIFY2(changesSeen >= changes, qPrintable(QString::number(changesSeen)));
}

void SimulatedClockTest::rbuSimReadsTheZoneAsTheSystem_data() { zones(); }

// rbu-sim itself, as an operator runs it with TZ set: the status bar after
// the first tick shows the start plus a second, as the system reads it.
void SimulatedClockTest::rbuSimReadsTheZoneAsTheSystem()
{
    QFETCH(QByteArray, zone);
    const QDate date(2026, 12, 15);
    const QTime time(8, 0);
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, QString::fromLatin1(zone));
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(RBU_SIM), {u"--start=2026-12-15T08:00:00"_s, u"--locale=ru_RU"_s});
    QVERIFY(sim.waitForStarted());
    sim.write("tick\nget StatusBar.Panels[4].Text\nget StatusBar.Panels[5].Text\n");
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished(30000));
    QCOMPARE(sim.exitCode(), 0);

    const ZoneScope scope(zone);
    const QDateTime expected = systemLocal(systemUtc(date, time) + 1);
    const QByteArray out = "StatusBar.Panels[4].Text = \"  Сегодня :"
        + expected.toString(u"dd.MM.yy"_s).toUtf8() + "\"\nStatusBar.Panels[5].Text = \"  Время :"
        + expected.toString(u"HH:mm:ss"_s).toUtf8() + "\"\n";
    QCOMPARE(sim.readAllStandardOutput(), out);
}

QTEST_GUILESS_MAIN(SimulatedClockTest)
#include "tst_simclock.moc"

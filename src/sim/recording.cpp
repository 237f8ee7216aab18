#include "recording.h"

#include "options.h"
#include "scenario.h"

#include <QRegularExpression>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

constexpr int SecondsPerHour = 3600;
constexpr int SecondsPerMinute = 60;
// Monotonic readings are milliseconds of a process's life: fifteen digits
// cover thirty thousand years and stay exact in a double.
constexpr qsizetype MostMonotonicDigits = 15;

// YYYY-MM-DDTHH:MM:SS.zzz+HH:MM[:SS]: a date and time with its offset from
// UTC, which names one instant in any zone.
std::optional<QDateTime> parseWallReading(QStringView text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(u"(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})"
                                            "\\.(\\d{3})([+-])(\\d{2}):(\\d{2})(?::(\\d{2}))?"_s));
    const QRegularExpressionMatch m = form.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    const int offsetHours = number(9);
    const int offsetMinutes = number(10);
    const int offsetSeconds = m.capturedView(11).isEmpty() ? 0 : number(11);
    if (!date.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59
        || offsetSeconds > 59)
        return std::nullopt;
    const int offset = (m.capturedView(8) == u"-" ? -1 : 1)
        * (offsetHours * SecondsPerHour + offsetMinutes * SecondsPerMinute + offsetSeconds);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

QString utcOffsetText(int seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int magnitude = seconds < 0 ? -seconds : seconds;
    QString text = u"%1%2:%3"_s.arg(sign)
                       .arg(magnitude / SecondsPerHour, 2, 10, QChar(u'0'))
                       .arg(magnitude % SecondsPerHour / SecondsPerMinute, 2, 10, QChar(u'0'));
    if (const int rest = magnitude % SecondsPerMinute; rest != 0)
        text += u":%1"_s.arg(rest, 2, 10, QChar(u'0'));
    return text;
}

QString startAtLine(const QDateTime &localStart, const QLocale &locale)
{
    return u"startat "_s + localStart.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s)
        + utcOffsetText(localStart.offsetFromUtc()) + u' ' + locale.name();
}

std::variant<StartAtCommand, QString> parseStartAtArgument(QStringView argument)
{
    const auto [timeText, localeText] = splitWord(argument);
    // With its offset from UTC the start is one instant wherever it is
    // replayed; without it (older recordings), a local time of this machine.
    const auto withOffset = parseWallReading(timeText);
    const auto start = withOffset ? std::variant<QDateTime, QString>(*withOffset)
                                  : parseStart(timeText.toString());
    if (const auto *why = std::get_if<QString>(&start))
        return u"bad start time: "_s + timeText.toString() + *why;
    StartAtCommand command{std::get<QDateTime>(start), QLocale::system()};
    if (!localeText.isEmpty()) {
        const auto locale = parseLocale(localeText.toString());
        if (!locale)
            return u"bad locale: "_s + localeText.toString() + u" names no locale"_s;
        command.locale = *locale;
    }
    return command;
}

QString tickAtLine(const ClockReading &reading)
{
    return u"tickat "_s + reading.wall.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s)
        + utcOffsetText(reading.wall.offsetFromUtc()) + u' '
        + QString::number(reading.monotonic.count());
}

std::variant<ClockReading, QString> parseTickAtArgument(QStringView argument)
{
    const QString expected
        = u" (expected YYYY-MM-DDTHH:MM:SS.zzz+HH:MM and milliseconds since the start)"_s;
    const auto [wallText, monotonicText] = splitWord(argument);
    const auto wall = parseWallReading(wallText);
    if (!wall)
        return u"bad wall clock reading: "_s + wallText.toString() + expected;
    const auto monotonic = parseDigits(monotonicText, MostMonotonicDigits);
    if (!monotonic)
        return u"bad monotonic clock reading: "_s + monotonicText.toString() + expected;
    return ClockReading{*wall, Monotonic{*monotonic}};
}

bool isCutLine(std::string_view raw, bool atEnd)
{
    return atEnd || raw.find('\0') != std::string_view::npos;
}

// The runner's side of the two commands.

std::optional<QString> ScenarioRunner::startAt(QStringView argument, bool first)
{
    if (!first)
        return u"startat after other commands: it can only be the first"_s;
    const auto parsed = parseStartAtArgument(argument);
    if (const auto *why = std::get_if<QString>(&parsed))
        return *why;
    const auto &command = std::get<StartAtCommand>(parsed);
    // The console as a fresh window starts: nothing has happened to it yet.
    wallClock = SimulatedWallClock(command.start);
    wallAnchor.reset();
    elapsedMs = 0;
    scriptLocale = command.locale;
    core = ConsoleCore(command.locale, Monotonic{0});
    core.FormCreate();
    flushJournal();
    recording = true;
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::tickAt(QStringView argument)
{
    const auto parsed = parseTickAtArgument(argument);
    if (const auto *why = std::get_if<QString>(&parsed))
        return *why;
    return tickAt(std::get<ClockReading>(parsed));
}

std::optional<QString> ScenarioRunner::tickAt(const ClockReading &reading)
{
    if (reading.monotonic.count() < elapsedMs)
        return u"the monotonic clock went back: %1 after %2"_s.arg(reading.monotonic.count())
            .arg(elapsedMs);
    if (tickLimit && ticksRun >= *tickLimit)
        return u"more than "_s + QString::number(*tickLimit) + u" ticks in all"_s;
    // Later ticks and advances go on from these readings.
    elapsedMs = reading.monotonic.count();
    wallAnchor = reading.wall;
    wallBaseMs = elapsedMs;
    runTick(reading);
    return std::nullopt;
}

} // namespace rbu::sim

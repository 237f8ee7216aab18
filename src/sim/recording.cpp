#include "recording.h"

#include "calendar.h"
#include "options.h"
#include "scenario.h"

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

constexpr int SecondsPerHour = 3600;
constexpr int SecondsPerMinute = 60;
// Monotonic readings are milliseconds of a process's life: fifteen digits
// cover thirty thousand years and stay exact in a double.
constexpr std::size_t MostMonotonicDigits = 15;

// A wall reading: the local date and time and its offset from UTC.
struct WallReading {
    qint64 utcMs;
    int offsetSeconds;
};

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// YYYY-MM-DDTHH:MM:SS.zzz+HH:MM[:SS]: a date and time with its offset from
// UTC, which names one instant in any zone. Every character at its place; the
// digits read and checked in one go.
std::optional<WallReading> parseWallReading(std::string_view text)
{
    constexpr std::size_t ShortForm = 29;
    constexpr std::size_t LongForm = 32;
    const bool longOffset = text.size() == LongForm;
    if (text.size() != ShortForm && !longOffset)
        return std::nullopt;
    bool ok = text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':'
        && text[16] == ':' && text[19] == '.' && (text[23] == '+' || text[23] == '-')
        && text[26] == ':' && (!longOffset || text[29] == ':');
    const auto digits = [&text, &ok](std::size_t at, std::size_t count) {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            const auto d = static_cast<unsigned char>(text[i] - '0');
            ok = ok && d <= 9;
            n = n * 10 + d;
        }
        return n;
    };
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    const int hour = digits(11, 2);
    const int minute = digits(14, 2);
    const int second = digits(17, 2);
    const int ms = digits(20, 3);
    const int offsetHours = digits(24, 2);
    const int offsetMinutes = digits(27, 2);
    const int offsetSecondsPart = longOffset ? digits(30, 2) : 0;
    if (!ok || year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59
        || offsetSecondsPart > 59)
        return std::nullopt;
    const int offset = (text[23] == '-' ? -1 : 1)
        * (offsetHours * SecondsPerHour + offsetMinutes * SecondsPerMinute + offsetSecondsPart);
    const qint64 localMs
        = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * MsPerDay
        + ((qint64{hour} * 60 + minute) * 60 + second) * 1000 + ms;
    return WallReading{localMs - qint64{offset} * 1000, offset};
}

std::optional<qint64> digitsValue(std::string_view text, std::size_t mostDigits)
{
    if (text.empty() || text.size() > mostDigits)
        return std::nullopt;
    qint64 n = 0;
    for (const char c : text) {
        const auto d = static_cast<unsigned char>(c - '0');
        if (d > 9)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
    const QByteArray timeBytes = timeText.toUtf8();
    const auto withOffset
        = parseWallReading(std::string_view(timeBytes.constData(), std::size_t(timeBytes.size())));
    const auto start = withOffset ? std::variant<QDateTime, QString>(QDateTime::fromMSecsSinceEpoch(
                           withOffset->utcMs, Qt::OffsetFromUTC, withOffset->offsetSeconds))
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

std::variant<TickAt, QString> parseTickAtArgument(std::string_view argument)
{
    const QString expected
        = u" (expected YYYY-MM-DDTHH:MM:SS.zzz+HH:MM and milliseconds since the start)"_s;
    argument = trimmed(argument);
    std::size_t blank = 0;
    while (blank < argument.size() && !isBlank(argument[blank]))
        ++blank;
    const std::string_view wallText = argument.substr(0, blank);
    const std::string_view monotonicText = trimmed(argument.substr(blank));
    const auto wall = parseWallReading(wallText);
    if (!wall)
        return u"bad wall clock reading: "_s + fromUtf8(wallText) + expected;
    const auto monotonic = digitsValue(monotonicText, MostMonotonicDigits);
    if (!monotonic)
        return u"bad monotonic clock reading: "_s + fromUtf8(monotonicText) + expected;
    return TickAt{
        {QDateTime::fromMSecsSinceEpoch(wall->utcMs, Qt::OffsetFromUTC, wall->offsetSeconds),
            Monotonic{*monotonic}},
        wall->utcMs, wall->offsetSeconds};
}

std::variant<TickAt, QString> parseTickAtArgument(QStringView argument)
{
    const QByteArray bytes = argument.toUtf8();
    return parseTickAtArgument(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::optional<std::variant<TickAt, QString>> readTickAtLine(std::string_view line)
{
    // Read here only where reading it as text would split it the same way:
    // blanks of ASCII around it, the argument starting with a digit and the
    // line ending in ASCII (other lines go the way of every command).
    constexpr std::string_view Command = "tickat";
    line = trimmed(line);
    if (!line.starts_with(Command) || line.size() <= Command.size()
        || !isBlank(line[Command.size()]))
        return std::nullopt;
    const std::string_view argument = trimmed(line.substr(Command.size()));
    if (argument.empty() || argument.front() < '0' || argument.front() > '9'
        || static_cast<unsigned char>(line.back()) >= 0x80)
        return std::nullopt;
    return parseTickAtArgument(argument);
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
    // A start with its offset keeps that offset for `tick` and `advance` as a
    // `tickat` does: the script shows the same stamps in every zone.
    wallClock = SimulatedWallClock(command.start);
    if (command.start.timeSpec() == Qt::OffsetFromUTC)
        wallAnchor = command.start;
    else
        wallAnchor.reset();
    wallBaseMs = 0;
    elapsedMs = 0;
    scriptLocale = command.locale;
    core = ConsoleCore(command.locale, Monotonic{0});
    core.FormCreate();
    flushJournal();
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::tickAt(QStringView argument)
{
    const auto parsed = parseTickAtArgument(argument);
    if (const auto *why = std::get_if<QString>(&parsed))
        return *why;
    return tickAt(std::get<TickAt>(parsed).reading);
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

#include "scenario.h"

#include "events.h"

#include <charconv>
#include <ctime>
#include <string>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

constexpr qint64 TickMs = 1000;
constexpr qint64 LargestCount = 2147483647;

QString quoted(const QString &text)
{
    QString out = u"\""_s;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QString shortestDecimal(double value)
{
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// Splits "word rest" at the first run of blanks.
std::pair<QStringView, QStringView> splitWord(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && !line.at(i).isSpace())
        ++i;
    return {line.first(i), line.sliced(i).trimmed()};
}

} // namespace

QString formatValue(const Value &value)
{
    struct Formatter {
        QString operator()(bool b) const { return b ? u"true"_s : u"false"_s; }
        QString operator()(int n) const { return QString::number(n); }
        QString operator()(Weight w) const { return shortestDecimal(w.kg); }
        QString operator()(const QString &text) const { return quoted(text); }
        QString operator()(Color c) const { return colorName(c); }
        QString operator()(Bevel b) const { return bevelName(b); }
    };
    return std::visit(Formatter{}, value);
}

std::optional<qint64> parseCount(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > LargestCount)
        return std::nullopt;
    return n;
}

namespace
{

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<qint64>(dayOfEra) - 719468;
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// How far ahead the offset is taken to hold between two looks: no zone
// changes its offset twice within an hour.
constexpr qint64 OffsetStep = 3600;
// Looks ahead at most this far at once.
constexpr qint64 OffsetHorizon = 24 * OffsetStep;

} // namespace

SimulatedWallClock::SimulatedWallClock(const QDateTime &localStart)
{
    tzset();
    startUtcMs = localStart.toMSecsSinceEpoch();
    if (localStart.timeSpec() == Qt::LocalTime) {
        const QDate date = localStart.date();
        const QTime time = localStart.time();
        std::tm local{};
        local.tm_year = date.year() - 1900;
        local.tm_mon = date.month() - 1;
        local.tm_mday = date.day();
        local.tm_hour = time.hour();
        local.tm_min = time.minute();
        local.tm_sec = time.second();
        local.tm_isdst = -1;
        const std::time_t utc = std::mktime(&local);
        if (utc != std::time_t(-1) || local.tm_year == 69)
            startUtcMs = qint64{utc} * 1000 + time.msec();
    }
    findOffset(floorDiv(startUtcMs, 1000));
}

qint64 SimulatedWallClock::localOffset(qint64 utcSeconds)
{
    const auto utc = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return 0;
    const qint64 days = daysFromCivil(qint64{local.tm_year} + 1900,
        static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
    const qint64 secondOfDay
        = qint64{local.tm_hour} * 3600 + qint64{local.tm_min} * 60 + local.tm_sec;
    return days * 86400 + secondOfDay - utcSeconds;
}

void SimulatedWallClock::findOffset(qint64 utcSeconds)
{
    offsetSeconds = localOffset(utcSeconds);
    validFrom = utcSeconds;
    for (qint64 checked = utcSeconds; checked < utcSeconds + OffsetHorizon; checked += OffsetStep) {
        qint64 changed = checked + OffsetStep;
        if (localOffset(changed) == offsetSeconds)
            continue;
        // The first second of the new offset lies in (checked, changed].
        while (changed - checked > 1) {
            const qint64 middle = checked + (changed - checked) / 2;
            (localOffset(middle) == offsetSeconds ? checked : changed) = middle;
        }
        validUntil = changed;
        return;
    }
    validUntil = utcSeconds + OffsetHorizon;
}

QDateTime SimulatedWallClock::at(qint64 elapsedMs)
{
    const qint64 utcMs = startUtcMs + elapsedMs;
    const qint64 utcSeconds = floorDiv(utcMs, 1000);
    if (utcSeconds < validFrom || utcSeconds >= validUntil)
        findOffset(utcSeconds);
    return QDateTime::fromMSecsSinceEpoch(
        utcMs, Qt::OffsetFromUTC, static_cast<int>(offsetSeconds));
}

ScenarioRunner::ScenarioRunner(const QDateTime &startTime, const QLocale &locale, std::FILE *output)
    : wallClock(startTime), core(locale, Monotonic{0}), out(output)
{
    core.FormCreate();
    flushJournal();
}

std::optional<ScenarioError> ScenarioRunner::run(std::istream &in)
{
    std::string raw;
    long long lineNo = 0;
    while (!exitClicked && std::getline(in, raw)) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw);
        if (const auto error = execute(line)) {
            std::fflush(out);
            return ScenarioError{lineNo, *error};
        }
    }
    std::fflush(out);
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::execute(QStringView rawLine)
{
    const QStringView line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
        return std::nullopt;

    const auto [command, argument] = splitWord(line);
    if (command == u"click")
        return click(argument);
    if (command == u"dblclick")
        return doubleClick(argument);
    if (command == u"get")
        return get(argument);
    if (command == u"tick") {
        const auto n = argument.isEmpty() ? std::optional<qint64>(1) : parseCount(argument);
        if (!n)
            return u"malformed number: "_s + argument.toString();
        if (tickLimit && *n > *tickLimit - ticksRun)
            return u"more than "_s + QString::number(*tickLimit) + u" ticks in all"_s;
        for (qint64 i = 0; i < *n; ++i)
            tick();
        return std::nullopt;
    }
    if (command == u"advance") {
        const auto ms = parseCount(argument);
        if (!ms)
            return u"malformed number: "_s + argument.toString();
        elapsedMs += *ms;
        return std::nullopt;
    }
    return u"unknown command: "_s + command.toString();
}

std::optional<QString> ScenarioRunner::click(QStringView name)
{
    switch (rbu::click(core, name)) {
    case Delivery::UnknownName:
        return u"unknown name: "_s + name.toString();
    case Delivery::NotDelivered:
        print(u"# not delivered: "_s + name.toString());
        return std::nullopt;
    case Delivery::Delivered:
        flushJournal();
        exitClicked = core.closeRequested();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::doubleClick(QStringView name)
{
    switch (rbu::doubleClick(core, name)) {
    case Delivery::UnknownName:
        return u"unknown name: "_s + name.toString();
    case Delivery::NotDelivered:
        print(u"# not delivered: "_s + name.toString());
        return std::nullopt;
    case Delivery::Delivered:
        flushJournal();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::get(QStringView expression)
{
    const auto value = query(core, expression);
    if (!value)
        return u"unknown name: "_s + expression.toString();
    print(expression.toString() + u" = "_s + formatValue(*value));
    return std::nullopt;
}

void ScenarioRunner::tick()
{
    elapsedMs += TickMs;
    ++ticksRun;
    core.TimerTimer({wallClock.at(elapsedMs), Monotonic{elapsedMs}});
    flushJournal();
}

void ScenarioRunner::flushJournal()
{
    for (const QString &line : core.takeJournalLines())
        print(line);
}

void ScenarioRunner::print(const QString &text)
{
    printed.resize(static_cast<std::size_t>(toUtf8.requiredSpace(text.size())) + 1);
    char *end = toUtf8.appendToBuffer(printed.data(), text);
    *end++ = '\n';
    std::fwrite(printed.data(), 1, static_cast<std::size_t>(end - printed.data()), out);
}

} // namespace rbu::sim

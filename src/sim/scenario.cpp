/*
 * Runs a console script against ConsoleCore, one line at a time. run pulls lines from ScriptLines
 * and hands each to runLine, which takes a fast path for plain `tickat` lines and sends everything
 * else to execute for dispatch by command word. Every click, set or tick is reported to the
 * watcher through notify; settle then passes the core's journal lines either to settledWatcher or
 * to print. The wall time comes from SimulatedWallClock, which caches the local UTC offset for a
 * range of seconds, unless a recorded reading has anchored it. In checking mode ticks are only
 * counted and nothing is printed, and the first output error is kept in outputError, which turns
 * the result into an Output error.
 */
#include "scenario.h"

#include "calendar.h"
#include "events.h"
#include "recording.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

// Each `tick` moves the monotonic clock forward by one second.
constexpr qint64 TickMs = 1000;
// The largest int. parseCount accepts up to ten digits, so "2147483648" is refused.
constexpr qint64 LargestCount = 2147483647;
// Quote::Cut shows at most this many characters, then an ellipsis.
constexpr qsizetype LongestQuote = 80;

// Only quote and backslash are escaped: a"b becomes "a\"b".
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
    // std::to_chars with no format gives the shortest text that reads back as the same double, so
    // 0.1 prints as "0.1"; 32 bytes hold the longest such text.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace

// The command word runs up to the first whitespace and the rest is trimmed. The line itself is not
// trimmed first, so a leading blank gives an empty word: "set  X 5" splits into "set" and "X 5".
std::pair<QStringView, QStringView> splitWord(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && !line.at(i).isSpace())
        ++i;
    return {line.first(i), line.sliced(i).trimmed()};
}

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

// The limit is checked before each character is added, so text of exactly 80 characters is shown
// whole with no ellipsis. A tab comes out as \x09. A character outside the BMP counts as two.
QString printable(QStringView text, Quote length)
{
    QString out;
    qsizetype shown = 0;
    for (const QChar c : text) {
        if (length == Quote::Cut && shown == LongestQuote)
            return out + u'\u2026';
        const char16_t u = c.unicode();
        // C0 and C1 controls and DEL: a terminal would act on them.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += u"\\x%1"_s.arg(u, 2, 16, QChar(u'0'));
        else
            out += c;
        ++shown;
    }
    return out;
}

QString printableName(const QByteArray &name, Quote length)
{
    // The bytes are read as text only if decoding and encoding again gives back the same bytes.
    // Otherwise every byte outside printable ASCII is escaped on its own: 0xff becomes \xff.
    const QString decoded = QString::fromUtf8(name);
    if (decoded.toUtf8() == name)
        return printable(decoded, length);
    QString out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f)
            out += u"\\x%1"_s.arg(byte, 2, 16, QChar(u'0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

// Only ASCII digits are accepted, with no sign and no blanks. With at most 10 digits the largest
// value, 9999999999, still fits in qint64.
std::optional<qint64> parseDigits(QStringView text, qsizetype mostDigits)
{
    if (text.isEmpty() || text.size() > mostDigits)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

std::optional<qint64> parseCount(QStringView text)
{
    const auto n = parseDigits(text, 10);
    if (n && *n > LargestCount)
        return std::nullopt;
    return n;
}

namespace
{

// How far ahead the offset is taken to hold between two looks: no zone
// changes its offset twice within an hour.
constexpr qint64 OffsetStep = 3600;
// Looks ahead at most this far at once.
constexpr qint64 OffsetHorizon = 24 * OffsetStep;

} // namespace

SimulatedWallClock::SimulatedWallClock(const QDateTime &localStart)
{
    // Reloads TZ so that mktime and localtime_r below use the current zone.
    tzset();
    startUtcMs = localStart.toMSecsSinceEpoch();
    // A start at a fixed offset is already one instant. A local start is converted by the C
    // library so that it agrees with the localOffset readings that follow.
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
        // -1 leaves it to mktime to decide whether daylight saving time is in force.
        local.tm_isdst = -1;
        const std::time_t utc = std::mktime(&local);
        // mktime also returns -1 for 1969-12-31 23:59:59 UTC, so the year after normalisation
        // tells that real result apart from a failure. On failure Qt's own instant is kept.
        if (utc != std::time_t(-1) || local.tm_year == 69)
            startUtcMs = qint64{utc} * 1000 + time.msec();
    }
    findOffset(floorDiv(startUtcMs, 1000));
}

// The local broken-down time is read back as seconds since the epoch, and its difference from UTC
// is the offset. For example, UTC 0 shown as 03:00 on 1970-01-01 gives 10800. A failed conversion
// counts as offset 0.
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

// Caches the offset that holds from utcSeconds and finds where it ends. The cache is probed hour
// by hour for up to a day. At the first hour whose offset differs, a binary search narrows down to
// the first second of the new offset, which takes about 12 probes for 3600 seconds, and validUntil
// becomes that second.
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

// The result is on the same scale as elapsedMs, counted from the start. Calling at first makes
// sure the cached range covers elapsedMs.
qint64 SimulatedWallClock::sameOffsetUntil(qint64 elapsedMs)
{
    at(elapsedMs);
    return validUntil * 1000 - startUtcMs;
}

QDateTime SimulatedWallClock::at(qint64 elapsedMs)
{
    const qint64 utcMs = startUtcMs + elapsedMs;
    // floorDiv puts -1 ms in second -1, not in second 0, so instants before the epoch find the
    // right cached range.
    const qint64 utcSeconds = floorDiv(utcMs, 1000);
    if (utcSeconds < validFrom || utcSeconds >= validUntil)
        findOffset(utcSeconds);
    return QDateTime::fromMSecsSinceEpoch(
        utcMs, Qt::OffsetFromUTC, static_cast<int>(offsetSeconds));
}

ScenarioRunner::ScenarioRunner(const QDateTime &startTime, const QLocale &locale, std::FILE *output)
    : wallClock(startTime), scriptLocale(locale), core(locale, Monotonic{0}), out(output)
{
    // The form is created at monotonic 0 and its opening journal lines are printed before any
    // command runs.
    core.FormCreate();
    flushJournal();
}

std::optional<ScenarioError> ScenarioRunner::run(std::istream &in)
{
    StreamScriptReader reader(in);
    return run(reader);
}

std::optional<ScenarioError> ScenarioRunner::run(ScriptReader &in)
{
    using Kind = ScenarioError::Kind;
    ScriptLines lines(in);
    std::optional<ScenarioError> error;
    // The loop ends at the end of input, at a cut line (its number is kept in cutLine), at a
    // reader fault, at the first command error, or once a click has asked the console to close.
    while (!error && !exitClicked) {
        const ScriptLines::Status status = lines.next();
        if (status == ScriptLines::Status::End)
            break;
        if (status == ScriptLines::Status::CutOff) {
            cutLine = lines.number();
            print(u"# line %1 was cut off before its end: the replay stops before it"_s.arg(
                lines.number()));
            break;
        }
        if (status == ScriptLines::Status::Fault) {
            error = lines.fault();
            break;
        }
        if (const auto what = runLine(lines.line()))
            error = ScenarioError{lines.number(), *what};
        else if (mustStop())
            error = stopped(lines.number());
    }
    if (out && std::fflush(out) != 0 && outputError == 0)
        outputError = errno;
    // An output failure replaces success or an interruption, but never a script error. stopped
    // then reports it as Kind::Output.
    if (outputError != 0 && (!error || error->kind == Kind::Interrupted))
        error = stopped(lines.number());
    return error;
}

std::optional<ScenarioError> ScenarioRunner::stopped(long long lineNo) const
{
    if (outputError != 0)
        return ScenarioError{lineNo, QString::fromLocal8Bit(std::strerror(outputError)),
            ScenarioError::Kind::Output};
    return ScenarioError{lineNo, u"stopped"_s, ScenarioError::Kind::Interrupted};
}

std::optional<QString> ScenarioRunner::runLine(std::string_view line)
{
    // A fast-path `tickat` counts as a command here because it skips execute, and a later
    // `startat` must still be refused.
    if (const auto tick = readTickAtLine(line)) {
        commandSeen = true;
        if (const auto *why = std::get_if<QString>(&*tick))
            return *why;
        return tickAt(std::get<TickAt>(*tick).reading);
    }
    return execute(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

std::optional<QString> ScenarioRunner::execute(QStringView rawLine)
{
    const QStringView line = rawLine.trimmed();
    // Blank and comment lines return before commandSeen changes, so comments may come before
    // `startat`.
    if (line.isEmpty() || line.startsWith(u'#'))
        return std::nullopt;

    const auto [command, argument] = splitWord(line);
    // first is true only for the first command of the script.
    const bool first = !std::exchange(commandSeen, true);
    if (command == u"startat")
        return startAt(argument, first);
    if (command == u"tickat")
        return tickAt(argument);
    if (command == u"click")
        return click(argument);
    if (command == u"dblclick")
        return doubleClick(argument);
    if (command == u"get")
        return get(argument);
    if (command == u"set")
        return set(argument);
    if (command == u"tick") {
        const auto n = argument.isEmpty() ? std::optional<qint64>(1) : parseCount(argument);
        if (!n)
            return u"malformed number: "_s + printable(argument);
        // The whole count is checked against what is left before any tick runs: `tick 5` with 3
        // ticks left runs none.
        if (tickLimit && *n > *tickLimit - ticksRun)
            return u"more than "_s + QString::number(*tickLimit) + u" ticks in all"_s;
        if (checking)
            skipTicks(*n);
        // mustStop is checked before each tick so that a long run can be interrupted. In checking
        // mode skipTicks has already counted the ticks.
        for (qint64 i = 0; i < *n && !checking && !mustStop(); ++i)
            tick();
        return std::nullopt;
    }
    if (command == u"advance") {
        const auto ms = parseCount(argument);
        if (!ms)
            return u"malformed number: "_s + printable(argument);
        // Moves the monotonic clock without a tick, and the next tick adds its second on top:
        // after `advance 500`, `tick` runs at 1500 ms. wallAt follows because it reads elapsedMs.
        elapsedMs += *ms;
        return std::nullopt;
    }
    return u"unknown command: "_s + printable(command);
}

std::optional<QString> ScenarioRunner::click(QStringView name)
{
    switch (rbu::click(core, name)) {
    case Delivery::UnknownName:
        return u"unknown name: "_s + printable(name);
    case Delivery::NotDelivered:
        notify({ScriptEvent::Kind::Click, name.toString(), false, {}});
        print(u"# not delivered: "_s + name.toString());
        settle({ScriptEvent::Kind::Click, name.toString(), false, {}});
        return std::nullopt;
    case Delivery::Delivered:
        notify({ScriptEvent::Kind::Click, name.toString(), true, {}});
        settle({ScriptEvent::Kind::Click, name.toString(), true, {}});
        // A delivered click may ask the console to close, which ends the loop in run.
        exitClicked = core.closeRequested();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::doubleClick(QStringView name)
{
    switch (rbu::doubleClick(core, name)) {
    case Delivery::UnknownName:
        return u"unknown name: "_s + printable(name);
    case Delivery::NotDelivered:
        notify({ScriptEvent::Kind::DoubleClick, name.toString(), false, {}});
        print(u"# not delivered: "_s + name.toString());
        settle({ScriptEvent::Kind::DoubleClick, name.toString(), false, {}});
        return std::nullopt;
    case Delivery::Delivered:
        notify({ScriptEvent::Kind::DoubleClick, name.toString(), true, {}});
        settle({ScriptEvent::Kind::DoubleClick, name.toString(), true, {}});
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::get(QStringView expression)
{
    const auto value = query(core, expression);
    if (!value)
        return u"unknown name: "_s + printable(expression);
    // Prints for example `CmntLavel[1] = 5`.
    print(expression.toString() + u" = "_s + formatValue(*value));
    return std::nullopt;
}

// An instructor's start condition or event: `set FIELD VALUE`.
std::optional<QString> ScenarioRunner::set(QStringView argument)
{
    const auto [field, valueText] = splitWord(argument);
    const auto bounds = settableBounds(field);
    if (!bounds)
        return u"cannot be set: "_s + printable(field) + u" (only CmntLavel[1] and CmntLavel[2])"_s;
    // Up to ten digits are accepted here; rbu::set then compares the value with the field's
    // bounds.
    const auto value = parseDigits(valueText, 10);
    if (!value)
        return u"malformed number: "_s + printable(valueText);
    if (rbu::set(core, field, *value) != Setting::Done)
        return u"%1 out of bounds (%2 to %3): %4"_s.arg(field.toString())
            .arg(bounds->least)
            .arg(bounds->most)
            .arg(*value);
    ScriptEvent event{ScriptEvent::Kind::Set, field.toString(), true, {}};
    event.value = static_cast<int>(*value);
    notify(event);
    settle(event);
    return std::nullopt;
}

// After a tick at recorded readings, or a start with its offset from UTC,
// the wall clock goes on from that reading at that offset; else it shows the
// local time.
QDateTime ScenarioRunner::wallAt(qint64 atMs)
{
    // With an anchor of 08:00:01.128+03:00 at base 1003, time 2003 shows 08:00:02.128+03:00 at the
    // same offset.
    return wallAnchor ? wallAnchor->addMSecs(atMs - wallBaseMs) : wallClock.at(atMs);
}

void ScenarioRunner::tick()
{
    elapsedMs += TickMs;
    runTick({wallAt(elapsedMs), Monotonic{elapsedMs}});
}

// A check's ticks: told in runs of one offset from UTC, each as one event.
void ScenarioRunner::skipTicks(qint64 count)
{
    while (count > 0) {
        const qint64 first = elapsedMs + TickMs;
        // All ticks in one run share the wall reading of the run's first tick.
        const QDateTime wall = wallAt(first);
        qint64 run = count;
        if (!wallAnchor) {
            // The offset holds up to where the clock says it may change;
            // looked at again there, it often has not.
            qint64 until = wallClock.sameOffsetUntil(first);
            // The search goes past each possible change only while the offset there is still the
            // one at the run's first tick.
            while (until < first + (count - 1) * TickMs
                && wallClock.at(until).offsetFromUtc() == wall.offsetFromUtc())
                until = wallClock.sameOffsetUntil(until);
            // Counts the ticks whose time falls before until, rounding up: first 1000 and until
            // 3500 give (2500 + 999) / 1000 = 3 ticks, at 1000, 2000 and 3000. With an anchor the
            // offset stays fixed, so the whole count forms one run.
            run = std::min(count, (until - first + TickMs - 1) / TickMs);
        }
        ticksRun += run;
        notify({ScriptEvent::Kind::Tick, {}, true, {wall, Monotonic{first}}, run});
        elapsedMs += run * TickMs;
        count -= run;
    }
}

void ScenarioRunner::runTick(const ClockReading &reading)
{
    // Counted even in checking mode, so the tick limit applies there too.
    ++ticksRun;
    const ScriptEvent event{ScriptEvent::Kind::Tick, {}, true, reading};
    notify(event);
    if (checking)
        return;
    core.TimerTimer(reading);
    settle(event);
}

void ScenarioRunner::notify(const ScriptEvent &event)
{
    if (watcher)
        watcher(event);
}

void ScenarioRunner::settle(const ScriptEvent &event)
{
    // Without a settledWatcher the journal lines are printed. With one, they go only to it.
    if (!settledWatcher) {
        flushJournal();
        return;
    }
    settledWatcher(event, core.takeJournalLines());
}

void ScenarioRunner::flushJournal()
{
    for (const QString &line : core.takeJournalLines())
        print(line);
}

void ScenarioRunner::print(const QString &text)
{
    // Nothing is written in checking mode. The buffer is a reused member, sized from the encoder's
    // worst case plus one byte for the newline.
    if (!out || checking)
        return;
    printed.resize(static_cast<std::size_t>(toUtf8.requiredSpace(text.size())) + 1);
    char *end = toUtf8.appendToBuffer(printed.data(), text);
    *end++ = '\n';
    const auto size = static_cast<std::size_t>(end - printed.data());
    // Only the first failure's errno is kept, and run reports it.
    if (std::fwrite(printed.data(), 1, size, out) != size && outputError == 0)
        outputError = errno;
}

} // namespace rbu::sim

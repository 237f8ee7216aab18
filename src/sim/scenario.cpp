#include "scenario.h"

#include "events.h"
#include "recording.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

constexpr qint64 TickMs = 1000;
constexpr qint64 LargestCount = 2147483647;
constexpr qsizetype LongestQuote = 80;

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

QString printable(QStringView text)
{
    QString out;
    qsizetype shown = 0;
    for (const QChar c : text) {
        if (shown == LongestQuote)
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

SimulatedWallClock::SimulatedWallClock(const QDateTime &localStart)
    : startUtc(localStart.toUTC()), zone(QTimeZone::systemTimeZone())
{
}

QDateTime SimulatedWallClock::at(qint64 elapsedMs)
{
    const QDateTime utc = startUtc.addMSecs(elapsedMs);
    if (!offsetKnown || (offsetValidUntil && utc >= *offsetValidUntil)) {
        offsetSeconds = zone.offsetFromUtc(utc);
        const QDateTime next = zone.nextTransition(utc).atUtc;
        offsetValidUntil = next.isValid() ? std::optional<QDateTime>(next) : std::nullopt;
        offsetKnown = true;
    }
    return utc.toOffsetFromUtc(offsetSeconds);
}

ScenarioRunner::ScenarioRunner(const QDateTime &startTime, const QLocale &locale, std::FILE *output)
    : wallClock(startTime), scriptLocale(locale), core(locale, Monotonic{0}), out(output)
{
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
    std::string raw;
    long long lineNo = 0;
    std::optional<ScenarioError> error;
    while (!error && !exitClicked) {
        const ScriptReader::Status status = in.next(raw);
        if (status == ScriptReader::Status::End)
            break;
        ++lineNo;
        if (status == ScriptReader::Status::Line) {
            // A recording's line cut short by a crash ends the replay before it.
            if (recording && isCutLine(raw, in.lineUnended())) {
                print(u"# line %1 was cut off before its end: the replay stops before it"_s.arg(
                    lineNo));
                break;
            }
            if (const auto what = execute(QString::fromUtf8(raw)))
                error = ScenarioError{lineNo, *what};
            else if (mustStop())
                error = stopped(lineNo);
        } else if (status == ScriptReader::Status::TooLong) {
            error = ScenarioError{
                lineNo, u"longer than %1 bytes"_s.arg(qulonglong(LongestLine)), Kind::Script};
        } else if (status == ScriptReader::Status::Failed) {
            error = ScenarioError{lineNo, in.failure(), Kind::Input};
        } else {
            error = ScenarioError{lineNo, u"stopped"_s, Kind::Interrupted};
        }
    }
    if (std::fflush(out) != 0 && outputError == 0)
        outputError = errno;
    if (outputError != 0 && (!error || error->kind == Kind::Interrupted))
        error = stopped(lineNo);
    return error;
}

std::optional<ScenarioError> ScenarioRunner::stopped(long long lineNo) const
{
    if (outputError != 0)
        return ScenarioError{lineNo, QString::fromLocal8Bit(std::strerror(outputError)),
            ScenarioError::Kind::Output};
    return ScenarioError{lineNo, u"stopped"_s, ScenarioError::Kind::Interrupted};
}

std::optional<QString> ScenarioRunner::execute(QStringView rawLine)
{
    const QStringView line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
        return std::nullopt;

    const auto [command, argument] = splitWord(line);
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
    if (command == u"tick") {
        const auto n = argument.isEmpty() ? std::optional<qint64>(1) : parseCount(argument);
        if (!n)
            return u"malformed number: "_s + printable(argument);
        if (tickLimit && *n > *tickLimit - ticksRun)
            return u"more than "_s + QString::number(*tickLimit) + u" ticks in all"_s;
        for (qint64 i = 0; i < *n && !mustStop(); ++i)
            tick();
        return std::nullopt;
    }
    if (command == u"advance") {
        const auto ms = parseCount(argument);
        if (!ms)
            return u"malformed number: "_s + printable(argument);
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
        return std::nullopt;
    case Delivery::Delivered:
        notify({ScriptEvent::Kind::Click, name.toString(), true, {}});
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
        return u"unknown name: "_s + printable(name);
    case Delivery::NotDelivered:
        notify({ScriptEvent::Kind::DoubleClick, name.toString(), false, {}});
        print(u"# not delivered: "_s + name.toString());
        return std::nullopt;
    case Delivery::Delivered:
        notify({ScriptEvent::Kind::DoubleClick, name.toString(), true, {}});
        flushJournal();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> ScenarioRunner::get(QStringView expression)
{
    const auto value = query(core, expression);
    if (!value)
        return u"unknown name: "_s + printable(expression);
    print(expression.toString() + u" = "_s + formatValue(*value));
    return std::nullopt;
}

void ScenarioRunner::tick()
{
    elapsedMs += TickMs;
    // After a tick at recorded readings the wall clock goes on from its
    // reading, at the offset from UTC recorded with it.
    const QDateTime wall
        = wallAnchor ? wallAnchor->addMSecs(elapsedMs - wallBaseMs) : wallClock.at(elapsedMs);
    runTick({wall, Monotonic{elapsedMs}});
}

void ScenarioRunner::runTick(const ClockReading &reading)
{
    ++ticksRun;
    notify({ScriptEvent::Kind::Tick, {}, true, reading});
    core.TimerTimer(reading);
    flushJournal();
}

void ScenarioRunner::notify(const ScriptEvent &event)
{
    if (watcher)
        watcher(event);
}

void ScenarioRunner::flushJournal()
{
    for (const QString &line : core.takeJournalLines())
        print(line);
}

void ScenarioRunner::print(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto size = static_cast<std::size_t>(utf8.size());
    if ((std::fwrite(utf8.constData(), 1, size, out) != size || std::fputc('\n', out) == EOF)
        && outputError == 0)
        outputError = errno;
}

} // namespace rbu::sim

#include "scenario.h"

#include "events.h"
#include "recording.h"

#include <charconv>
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
    std::string raw;
    long long lineNo = 0;
    while (!exitClicked && std::getline(in, raw)) {
        ++lineNo;
        if (recording && isCutLine(raw, in.eof())) {
            print(
                u"# line %1 was cut off before its end: the replay stops before it"_s.arg(lineNo));
            break;
        }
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
        return u"unknown name: "_s + name.toString();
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
        return u"unknown name: "_s + expression.toString();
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
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), out);
    std::fputc('\n', out);
}

} // namespace rbu::sim

// libFuzzer target: rbu-sim's option values. The input up to the first NUL
// byte is the --start value, the rest up to the next NUL the --locale value
// (rbu-sim reads both from the command line, where only NUL cannot occur, as
// local 8-bit text). A start that is accepted must read
// back as the same date and time; when both are accepted, a console started
// with them runs a short scenario that formats every kind of stamp and number.
#include "options.h"
#include "scenario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

using namespace Qt::StringLiterals;

namespace
{

std::FILE *nullOutput()
{
    static std::FILE *const sink = std::fopen("/dev/null", "w");
    if (!sink)
        std::abort();
    return sink;
}

// Splits off the text up to the first NUL byte.
std::string_view takeArgument(std::string_view &input)
{
    const std::size_t end = input.find('\0');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

QString fromLocal8Bit(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void checkReadsBack(const QString &text, const QDateTime &start)
{
    const QString withMilliseconds = text.size() == 19 ? text + u".000"_s : text;
    if (start.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) != withMilliseconds)
        std::abort();
}

void runShortScenario(const QDateTime &start, const QLocale &locale)
{
    std::istringstream script("tick\n"
                              "click CementStartPanel\n"
                              "tick 11\n"
                              "get CementWeightPanel.Caption\n"
                              "get StatusBar.Panels[0].Text\n"
                              "get StatusBar.Panels[5].Text\n"
                              "advance 86400000\n"
                              "click StartingPanel\n"
                              "tick 30\n");
    rbu::sim::ScenarioRunner runner(start, locale, nullOutput());
    if (runner.run(script))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    const QString startText = fromLocal8Bit(takeArgument(input));
    const QString localeName = fromLocal8Bit(takeArgument(input));

    const auto start = rbu::sim::parseStart(startText);
    const auto *startTime = std::get_if<QDateTime>(&start);
    if (startTime)
        checkReadsBack(startText, *startTime);
    else if (std::get<QString>(start).isEmpty())
        std::abort(); // a refusal says why

    const auto locale = rbu::sim::parseLocale(localeName);
    if (startTime && locale)
        runShortScenario(*startTime, *locale);
    return 0;
}

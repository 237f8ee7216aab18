// libFuzzer target: any bytes as a scenario script, read by the same runner
// rbu-sim uses. Every input must end in output or in an error naming a line of
// the input; a crash, a sanitizer report, a hang or runaway memory is a fault.
#include "scenario.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace Qt::StringLiterals;

namespace
{

// A script may rightly ask for 2147483647 ticks on one line, which would hold
// the fuzzer for hours on one input. A few thousand ticks reach every state of
// the plant (the first cement bunker runs empty at tick 119 of the automatic
// cycle), so a run stops with an error when the input asks for more in all.
constexpr qint64 MostTicks = 3000;

std::FILE *nullOutput()
{
    static std::FILE *const sink = std::fopen("/dev/null", "w");
    if (!sink)
        std::abort();
    return sink;
}

long long lineCount(const std::string &script)
{
    return std::count(script.begin(), script.end(), '\n') + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QDateTime start(QDate(2026, 12, 15), QTime(8, 0));
    static const QLocale locale(u"ru_RU"_s);

    const std::string script(reinterpret_cast<const char *>(data), size);
    std::istringstream in(script);
    rbu::sim::ScenarioRunner runner(start, locale, nullOutput());
    runner.limitTicks(MostTicks);
    const auto error = runner.run(in);
    // An error names a line of the input and says what is wrong with it.
    if (error && (error->line < 1 || error->line > lineCount(script) || error->what.isEmpty()))
        std::abort();
    return 0;
}

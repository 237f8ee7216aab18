/*
 * Flattens each batch ticket into one record of numbers for the spool and rebuilds tickets from
 * the records in the order they were appended.
 */
#include "batchlog.h"

#include <numeric>

namespace rbu::report
{

namespace
{
// Layout: began ms and offset, shipped ms and offset, loads, split, then one kilogram figure for
// each dispenser.
constexpr std::size_t RecordSize = 6 + DispenserCount;
} // namespace

double BatchTicket::totalKg() const { return std::accumulate(kg.begin(), kg.end(), 0.0); }

void BatchLog::shipped(const BatchTicket &t)
{
    const auto n = [](auto v) { return static_cast<double>(v); };
    std::array<double, RecordSize> record{n(t.began.utcMs), n(t.began.offsetSeconds),
        n(t.shipped.utcMs), n(t.shipped.offsetSeconds), n(t.loads), n(t.split)};
    // The kilograms follow the six leading fields, in dispenser order.
    std::copy(t.kg.begin(), t.kg.end(), record.begin() + 6);
    spool.append(record);
}

void BatchLog::forEach(const std::function<void(const BatchTicket &)> &visit) const
{
    spool.forEach([&visit](std::span<const double> f) {
        // Records of any other length are skipped, so a layout change does not misread old fields.
        if (f.size() != RecordSize)
            return;
        const auto whole = [](double v) { return static_cast<qint64>(v); };
        const auto seconds = [](double v) { return static_cast<int>(v); };
        BatchTicket t;
        t.began = {whole(f[0]), seconds(f[1])};
        t.shipped = {whole(f[2]), seconds(f[3])};
        t.loads = whole(f[4]);
        // The split travels as its underlying number and is cast back unchecked.
        t.split = static_cast<BatchTicket::Split>(seconds(f[5]));
        std::copy(f.begin() + 6, f.end(), t.kg.begin());
        visit(t);
    });
}

} // namespace rbu::report

// The batches of the period one by one, as their tickets show them, kept in
// a temporary file in the order they left the mixer.
#pragma once

#include "moment.h"
#include "recipe.h"
#include "spool.h"

#include <array>
#include <cstdint>
#include <functional>

namespace rbu::report
{

struct BatchTicket {
    // Split by a bound of the period: a part of it was discharged into the
    // mixer before the period began, or it left the mixer after the period.
    enum class Split : std::uint8_t { None, BeganBefore, ShippedAfter };

    Moment began; // the first discharge step into the mixer
    Moment shipped; // the mixer's gate closed on it
    qint64 loads = 0;
    std::array<double, DispenserCount> kg{};
    Split split = Split::None;

    double totalKg() const;
};

class BatchLog
{
public:
    void shipped(const BatchTicket &ticket);
    void forEach(const std::function<void(const BatchTicket &)> &visit) const;
    bool fine() const { return spool.fine(); }
    QString why() const { return spool.why(); }

private:
    NumberSpool spool{QStringLiteral("batches")};
};

} // namespace rbu::report

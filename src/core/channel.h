// Channel and bunker numbers, and the arrays they index.
// The plant counts its channels 1 to 4 and its cement bunkers 1 and 2. These
// types can only hold numbers in those ranges, so an array indexed by them can
// never be read outside its bounds, whatever the caller does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace rbu
{

// A number 1..Count. Made only from a constant checked at compile time or
// from a runtime value checked by fromNumber().
template <int Count> class OneBased
{
    static_assert(Count >= 1 && Count <= 255);

public:
    template <int N> static constexpr OneBased make()
    {
        static_assert(N >= 1 && N <= Count, "number out of range");
        return OneBased(static_cast<std::uint8_t>(N));
    }

    static constexpr std::optional<OneBased> fromNumber(long long n)
    {
        if (n < 1 || n > Count)
            return std::nullopt;
        return OneBased(static_cast<std::uint8_t>(n));
    }

    constexpr int number() const { return value; }
    constexpr std::size_t slot() const { return std::size_t{value} - 1U; }

    friend constexpr bool operator==(OneBased, OneBased) = default;

    // All numbers 1..Count in order, for "for each channel i from 1 to 4".
    static constexpr auto all()
    {
        std::array<OneBased, static_cast<std::size_t>(Count)> numbers{};
        for (int n = 1; n <= Count; ++n)
            numbers[static_cast<std::size_t>(n - 1)] = OneBased(static_cast<std::uint8_t>(n));
        return numbers;
    }

    constexpr OneBased() = default; // only for std::array; holds 1

private:
    constexpr explicit OneBased(std::uint8_t n) : value(n) { }
    std::uint8_t value = 1;
};

// A fixed array indexed 1..Count by OneBased<Count>.
template <typename T, int Count> class OneBasedArray
{
public:
    constexpr OneBasedArray() = default;
    constexpr OneBasedArray(std::initializer_list<T> init)
    {
        std::size_t i = 0;
        for (const T &v : init)
            items[i++] = v;
    }

    constexpr T &operator[](OneBased<Count> n) { return items[n.slot()]; }
    constexpr const T &operator[](OneBased<Count> n) const { return items[n.slot()]; }

    constexpr void fill(const T &v) { items.fill(v); }

private:
    std::array<T, static_cast<std::size_t>(Count)> items{};
};

using ChannelNo = OneBased<4>;
using BunkerNo = OneBased<2>;

template <typename T> using PerChannel = OneBasedArray<T, 4>;
template <typename T> using PerBunker = OneBasedArray<T, 2>;

inline constexpr ChannelNo CementChannel = ChannelNo::make<1>();
inline constexpr ChannelNo WaterChannel = ChannelNo::make<2>();
inline constexpr ChannelNo InertChannel = ChannelNo::make<3>();
inline constexpr ChannelNo GeneralChannel = ChannelNo::make<4>();

inline constexpr BunkerNo Bunker1 = BunkerNo::make<1>();
inline constexpr BunkerNo Bunker2 = BunkerNo::make<2>();

// The channel the control-state helpers act on. It reads 0 until a handler
// first sets it; a helper that finds it unset has no panel to touch.
class CurrentChannel
{
public:
    constexpr CurrentChannel &operator=(ChannelNo ch)
    {
        channel = ch;
        return *this;
    }
    constexpr std::optional<ChannelNo> get() const { return channel; }
    constexpr int number() const { return channel ? channel->number() : 0; }

private:
    std::optional<ChannelNo> channel;
};

} // namespace rbu

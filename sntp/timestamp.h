// A 64-bit NTP timestamp: whole seconds since 1900-01-01 00:00:00 UTC in the high half, the
// fraction of a second in the low half. The 32-bit count covers era 0, which ends at
// 2036-02-07 06:28:15 UTC and then wraps to 0.
#pragma once

#include "platform/system.h"

#include <cstdint>

class CSNTPTimestamp {
public:
    CSNTPTimestamp() = default;
    explicit constexpr CSNTPTimestamp(std::uint64_t value) : m_value(value) {}
    constexpr CSNTPTimestamp(std::uint32_t seconds, std::uint32_t fraction)
        : m_value(std::uint64_t(seconds) << 32 | fraction) {}

    constexpr std::uint64_t Value() const { return m_value; }
    constexpr std::uint32_t Seconds() const { return std::uint32_t(m_value >> 32); }
    constexpr std::uint32_t Fraction() const { return std::uint32_t(m_value); }

    // The system's UTC clock, as precisely as it is kept (to the 100 ns tick).
    static CSNTPTimestamp Now();
    // The calendar record's instant, its millisecond by a table of exact fractions.
    static CSNTPTimestamp FromSystemTime(const sys::SystemTime& time);
    // The instant of 100 ns ticks since 1601, the fraction rounded to the nearest.
    static CSNTPTimestamp FromTicks(sys::Ticks ticks);
    // a − b in seconds, for instants less than 68 years apart, across an era's end too.
    static double Difference(CSNTPTimestamp a, CSNTPTimestamp b);
    // a − b in seconds, each read as ToSystemTimeForClock reads it, however far apart.
    static double ClockDifference(CSNTPTimestamp a, CSNTPTimestamp b);

    // The calendar record, reading the count as era 0.
    sys::SystemTime ToSystemTime() const;
    // The calendar record for setting the clock: counts below 2^31 read as era 1
    // (2036-02-07 06:28:16 onward), so a wrapped count never means a date before 2036.
    sys::SystemTime ToSystemTimeForClock() const;
    // A new timestamp x seconds later (earlier for negative x), modulo 2^64.
    CSNTPTimestamp AddSeconds(double x) const;

    friend constexpr bool operator==(CSNTPTimestamp, CSNTPTimestamp) = default;

private:
    std::uint64_t m_value = 0;
};

#include "sntp/timestamp.h"

#include "platform/system.h"

#include <array>
#include <bit>

namespace {

constexpr double fractionToMilliseconds = 1000 / 4294967295.0;
constexpr double fractionToSeconds = 1 / 4294967295.0;
constexpr double secondsToFraction = 4294967295.0;
constexpr std::uint64_t eraLength = std::uint64_t(1) << 32;
constexpr std::uint64_t ticksPerSecond = 10000000;
// 1601-01-01, where the 100 ns ticks count from, to 1900-01-01: 109207 days.
constexpr std::uint64_t secondsFrom1601To1900 = 9435484800;

// entry[ms] = ms × 2^32 / 1000, rounded to nearest: the fraction of a calendar record's
// milliseconds, which FromSystemTime looks up rather than divides. Now does not use it: it reads
// the clock's 100 ns ticks through FromTicks, which divides.
constexpr std::array<std::uint32_t, 1000> MakeMillisecondTable() {
    std::array<std::uint32_t, 1000> table{};
    for (std::size_t ms = 0; ms < table.size(); ++ms)
        table[ms] = std::uint32_t((ms * eraLength + 500) / 1000);
    return table;
}
constexpr std::array<std::uint32_t, 1000> millisecondFraction = MakeMillisecondTable();
static_assert(millisecondFraction[1] == 4294967 && millisecondFraction[2] == 8589935 &&
              millisecondFraction[500] == 2147483648u && millisecondFraction[999] == 4290672329u);

// Breaks seconds since 1900-01-01 (beyond era 0 where the caller says so) into the record.
// The day count stays below 75 000, so every intermediate value fits in 32 signed bits.
sys::SystemTime BreakDown(std::uint64_t seconds, std::uint32_t fraction) {
    auto ms = static_cast<std::uint32_t>(fraction * fractionToMilliseconds + 0.5);
    if (ms == 1000) { // the top 2147484 fractions round up to the next second
        ms = 0;
        ++seconds;
    }
    const auto days = static_cast<std::int32_t>(seconds / 86400);
    const std::int32_t n = 4 * days + 2775608;
    const std::int32_t century = (n - 1) / 146097;
    const std::int32_t q = ((n - 146097 * century - 1) / 4) * 4;
    const std::int32_t yy = (q + 3) / 1461;
    const std::int32_t v = (q - 1461 * yy + 7) / 4;
    const std::int32_t mm = (5 * v - 3) / 153;
    const std::int32_t day = (5 * v - 153 * mm + 2) / 5;
    std::int32_t year = 100 * century + yy;
    std::int32_t month = mm + 3;
    if (mm >= 10) {
        month = mm - 9;
        ++year;
    }
    return sys::SystemTime{static_cast<std::uint16_t>(year),
                           static_cast<std::uint16_t>(month),
                           static_cast<std::uint16_t>((days + 2415022) % 7),
                           static_cast<std::uint16_t>(day),
                           static_cast<std::uint16_t>(seconds / 3600 % 24),
                           static_cast<std::uint16_t>(seconds / 60 % 60),
                           static_cast<std::uint16_t>(seconds % 60),
                           static_cast<std::uint16_t>(ms)};
}

// The integer part of a non-negative value modulo 2^32, exact for every double, without the
// maths library: beyond 2^64 the value is its mantissa shifted left by 12 or more bits.
std::uint64_t WholeSecondsModuloEra(double magnitude) {
    if (magnitude < 0x1p64)
        return static_cast<std::uint64_t>(magnitude) & 0xFFFFFFFFu;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int shift = int(bits >> 52 & 0x7FF) - 1075;
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    return shift >= 32 ? 0 : (mantissa << shift) & 0xFFFFFFFFu;
}

// Seconds since 1900 as the clock is set: counts below 2^31 read as era 1 (2036-02-07 06:28:16
// onward), so a wrapped count never means a date before 2036.
std::uint64_t SecondsForClock(CSNTPTimestamp t) {
    return (t.Seconds() < 0x80000000u ? eraLength : 0) + t.Seconds();
}

// Seconds in a non-negative difference of two timestamps.
double Magnitude(std::uint64_t difference) {
    const CSNTPTimestamp d(difference);
    return double(d.Seconds()) + double(d.Fraction()) * fractionToSeconds;
}

} // namespace

CSNTPTimestamp CSNTPTimestamp::Now() {
    return FromTicks(sys::ReadClock());
}

CSNTPTimestamp CSNTPTimestamp::FromTicks(sys::Ticks ticks) {
    const std::uint64_t seconds = ticks / ticksPerSecond - secondsFrom1601To1900;
    const std::uint64_t fraction = ((ticks % ticksPerSecond << 32) + ticksPerSecond / 2) /
                                   ticksPerSecond; // below 2^32: the remainder is below 10^7
    // The low 32 bits of the count: era 0 wraps to 0 at 2036-02-07 06:28:16.
    return CSNTPTimestamp(static_cast<std::uint32_t>(seconds), std::uint32_t(fraction));
}

CSNTPTimestamp CSNTPTimestamp::FromSystemTime(const sys::SystemTime& t) {
    const std::int64_t year = t.wMonth <= 2 ? t.wYear - 1 : t.wYear;
    const std::int64_t monthTerm = (153 * t.wMonth - 457 + (t.wMonth <= 2 ? 1836 : 0)) / 5;
    const std::int64_t c = year / 100;
    const std::int64_t r = year - 100 * c;
    const std::int64_t dayNumber = t.wDay + monthTerm + (r * 1461) / 4 + (c * 146097) / 4;
    const std::int64_t days = dayNumber - 693902;
    const std::int64_t seconds = ((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
    return CSNTPTimestamp(static_cast<std::uint32_t>(seconds),
                          millisecondFraction[t.wMilliseconds < 1000 ? t.wMilliseconds : 999]);
}

double CSNTPTimestamp::Difference(CSNTPTimestamp a, CSNTPTimestamp b) {
    // The two's-complement difference modulo 2^64 is exact for any two instants within 68
    // years of each other, even when the era rolls over between them.
    const std::uint64_t forward = a.m_value - b.m_value;
    if (forward >> 63)
        return -Magnitude(0 - forward);
    return Magnitude(forward);
}

double CSNTPTimestamp::ClockDifference(CSNTPTimestamp a, CSNTPTimestamp b) {
    const std::int64_t seconds =
        std::int64_t(SecondsForClock(a)) - std::int64_t(SecondsForClock(b));
    return double(seconds) + (double(a.Fraction()) - double(b.Fraction())) * fractionToSeconds;
}

sys::SystemTime CSNTPTimestamp::ToSystemTime() const {
    return BreakDown(Seconds(), Fraction());
}

sys::SystemTime CSNTPTimestamp::ToSystemTimeForClock() const {
    return BreakDown(SecondsForClock(*this), Fraction());
}

CSNTPTimestamp CSNTPTimestamp::AddSeconds(double x) const {
    const double magnitude = x < 0.0 ? -x : x;
    const std::uint64_t whole = WholeSecondsModuloEra(magnitude);
    // Below 2^53 the subtraction is exact; above it a double has no fraction.
    const double frac =
        magnitude < 0x1p53 ? magnitude - double(static_cast<std::uint64_t>(magnitude)) : 0.0;
    const std::uint64_t delta =
        (whole << 32) + static_cast<std::uint32_t>(frac * secondsToFraction);
    return CSNTPTimestamp(x >= 0.0 ? m_value + delta : m_value - delta);
}

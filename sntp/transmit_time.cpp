#include "sntp/transmit_time.h"

#include "platform/system_calls.h"

namespace {

constexpr std::uint64_t fractionsPerSecond = std::uint64_t(1) << 32;

// The first fraction whose instant lies in the millisecond.
constexpr std::uint64_t FirstFraction(std::uint64_t ms) {
    return (ms * fractionsPerSecond + 999) / 1000;
}

} // namespace

CSNTPTimestamp WithinMillisecond(CSNTPTimestamp reading, std::uint32_t random) {
    // The table's entries lie within half a fraction of the exact millisecond, so rounding
    // recovers it.
    const std::uint64_t ms = (std::uint64_t(reading.Fraction()) * 1000 + (1u << 31)) >> 32;
    const std::uint64_t first = FirstFraction(ms);
    const std::uint64_t width = FirstFraction(ms + 1) - first;
    const std::uint64_t fraction = first + (width * random >> 32);
    return CSNTPTimestamp(reading.Seconds(), std::uint32_t(fraction));
}

BOOL UnpredictableTransmitTime(CSNTPTimestamp& transmit) {
    std::uint32_t random = 0;
    if (!sys::FillRandom(&random, sizeof random))
        return FALSE;
    transmit = WithinMillisecond(CSNTPTimestamp::Now(), random);
    return TRUE;
}

// Calendar arithmetic on the seam's records, the same on every system: the Linux clock and the
// tests' stand-in clock count with it.
#pragma once

#include "platform/system.h"

#include <cstdint>

namespace sys {

// True when every field but the day of week (which is ignored) is a real UTC date and time
// from 1601 to 30827, as the clock call accepts it.
bool IsValidSystemTime(const SystemTime& time);

// Whole seconds from 1970-01-01 00:00:00 UTC to the record, in 64 bits.
std::int64_t SecondsSinceUnixEpoch(const SystemTime& time);

// The ticks of an instant given as seconds and nanoseconds since 1970, the nanoseconds
// truncated to the tick.
Ticks TicksFromUnix(std::int64_t seconds, long nanoseconds);
// The ticks of a record, to its millisecond.
Ticks TicksFromSystemTime(const SystemTime& time);
// Whole seconds since 1970 of an instant, rounded down.
std::int64_t UnixSeconds(Ticks ticks);
// The clock's reading in whole seconds since 1970, as certificates' dates count.
inline std::int64_t ClockSecondsSince1970() {
    return UnixSeconds(ReadClock());
}

} // namespace sys

// Checking and counting calendar records, shared by the clock and its test stand-in.
#pragma once

#include "platform.h"

#include <cstdint>
#include <ctime>

// TRUE when every field but the day of week (which is ignored) is a real UTC date and time
// from 1601 to 30827, as the clock call accepts it.
bool IsValidSystemTime(const SYSTEMTIME& time);

// Whole seconds from 1970-01-01 00:00:00 UTC to the record, in 64 bits.
std::int64_t SecondsSinceUnixEpoch(const SYSTEMTIME& time);

// The 100 ns ticks since 1601 of a clock reading (since 1970), the nanoseconds truncated.
FILETIME FileTimeFromClock(const timespec& reading);
// The same for a record, to its millisecond.
FILETIME FileTimeFromSystemTime(const SYSTEMTIME& time);

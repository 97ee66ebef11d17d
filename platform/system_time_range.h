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

// The UTC record of a clock reading, milliseconds truncated.
SYSTEMTIME SystemTimeFromClock(const timespec& reading);

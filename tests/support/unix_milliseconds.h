// Milliseconds since 1970: of a calendar record the clock call was given, and of the real clock
// now, so that a set time can be bounded from both sides by readings taken around the run.
#pragma once

#include "platform/calendar.h"

#include <cstdint>
#include <ctime>

inline std::int64_t UnixMilliseconds(const sys::SystemTime& t) {
    return SecondsSinceUnixEpoch(t) * 1000 + t.wMilliseconds;
}

inline std::int64_t RealUnixMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

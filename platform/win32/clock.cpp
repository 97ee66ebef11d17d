#include "platform/system.h"
#include "windows_api.h"

namespace sys {

Ticks ReadClock() {
    // FILETIME counts the same 100 ns ticks since 1601 in UTC.
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return Ticks(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

} // namespace sys

#include "platform/calendar.h"

#include <ctime>

namespace sys {

Ticks ReadClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return TicksFromUnix(now.tv_sec, now.tv_nsec);
}

} // namespace sys

#include "platform/time_service.h"

#include <sys/timex.h>

bool ClockKeptByTimeService() {
    // Reads only (no mode bits): the services clear STA_UNSYNC while they keep the clock, and
    // the kernel sets it again when they stop.
    timex state{};
    const int result = ::adjtimex(&state);
    return result != -1 && result != TIME_ERROR && (state.status & STA_UNSYNC) == 0;
}

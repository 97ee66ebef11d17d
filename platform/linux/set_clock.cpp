// The right to set the clock is CAP_SYS_TIME. Capabilities belong to threads on Linux: raising
// it affects only the thread that sets the clock, and only for that call.
#include "platform/calendar.h"

#include <cerrno>
#include <ctime>
#include <sys/capability.h>

namespace {

// Sets or clears CAP_SYS_TIME in the calling thread's effective set.
bool SetClockCapability(cap_flag_value_t value) {
    cap_t caps = ::cap_get_proc();
    if (caps == nullptr)
        return false;
    cap_value_t clock = CAP_SYS_TIME;
    const bool set =
        ::cap_set_flag(caps, CAP_EFFECTIVE, 1, &clock, value) == 0 && ::cap_set_proc(caps) == 0;
    ::cap_free(caps);
    return set;
}

} // namespace

namespace sys {

Result SetClock(const SystemTime& utc) {
    if (!IsValidSystemTime(utc))
        return err::invalidParameter;
    // Without the right in the permitted set, raising fails and the clock call says why.
    const bool raised = SetClockCapability(CAP_SET);
    const timespec target{SecondsSinceUnixEpoch(utc), long(utc.wMilliseconds) * 1000000L};
    const int result = ::clock_settime(CLOCK_REALTIME, &target);
    const int error = errno;
    if (raised)
        SetClockCapability(CAP_CLEAR);
    if (result == 0)
        return {};
    return error == EPERM ? err::privilegeNotHeld : err::invalidParameter;
}

void LowerClockRight() {
    SetClockCapability(CAP_CLEAR);
}

} // namespace sys

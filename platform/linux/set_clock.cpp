// The right to set the clock is CAP_SYS_TIME. Capabilities belong to threads on Linux: raising
// it affects only the thread that sets the clock, and only for that call.
#include "clock_keeper.h"

#include "platform/calendar.h"

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <sys/capability.h>
#include <sys/prctl.h>

namespace {

// Sets or clears CAP_SYS_TIME in some of the calling thread's sets, by one capset.
bool SetClockCapability(std::initializer_list<cap_flag_t> sets, cap_flag_value_t value) {
    cap_t caps = ::cap_get_proc();
    if (caps == nullptr)
        return false;
    cap_value_t clock = CAP_SYS_TIME;
    bool done = true;
    for (const cap_flag_t set : sets)
        done = done && ::cap_set_flag(caps, set, 1, &clock, value) == 0;
    done = done && ::cap_set_proc(caps) == 0;
    ::cap_free(caps);
    return done;
}

} // namespace

sys::Result SetClockHere(const sys::SystemTime& utc) {
    if (!sys::IsValidSystemTime(utc))
        return err::invalidParameter;
    // Without the right in the permitted set, raising fails and the clock call says why.
    const bool raised = SetClockCapability({CAP_EFFECTIVE}, CAP_SET);
    const timespec target{sys::SecondsSinceUnixEpoch(utc), long(utc.wMilliseconds) * 1000000L};
    const int result = ::clock_settime(CLOCK_REALTIME, &target);
    const int error = errno;
    if (raised)
        SetClockCapability({CAP_EFFECTIVE}, CAP_CLEAR);
    if (result == 0)
        return {};
    return error == EPERM ? err::privilegeNotHeld : err::invalidParameter;
}

namespace sys {

Result SetClock(const SystemTime& utc) {
    // Once the program has split, only the keeper may set the clock.
    const int keeper = KeeperSocket();
    return keeper >= 0 ? AskKeeper(keeper, utc) : SetClockHere(utc);
}

void LowerClockRight() {
    SetClockCapability({CAP_EFFECTIVE}, CAP_CLEAR);
}

void DropClockRight() {
    SetClockCapability({CAP_EFFECTIVE, CAP_PERMITTED, CAP_INHERITABLE}, CAP_CLEAR);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_TIME, 0, 0);
}

} // namespace sys

// The right to set the clock is CAP_SYS_TIME. Capabilities belong to threads on Linux: raising
// it affects only the thread that sets the clock, and only for that call. Moving the clock asks
// the keeper once there is one; giving the right up leaves root too.
#include "clock_keeper.h"
#include "keeper_start.h"
#include "privileges.h"

#include "platform/calendar.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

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

namespace sys {

Result SetClock(const SystemTime& utc) {
    if (!IsValidSystemTime(utc))
        return err::invalidParameter;
    // Without the right in the permitted set, raising fails and the clock call says why.
    const bool raised = SetClockCapability({CAP_EFFECTIVE}, CAP_SET);
    const timespec target{SecondsSinceUnixEpoch(utc), long(utc.wMilliseconds) * 1000000L};
    const int result = ::clock_settime(CLOCK_REALTIME, &target);
    const int error = errno;
    if (raised)
        SetClockCapability({CAP_EFFECTIVE}, CAP_CLEAR);
    if (result == 0)
        return {};
    return error == EPERM ? err::privilegeNotHeld : err::invalidParameter;
}

Result MoveClock(double offset, MoveBy move) {
    // One synchronisation moves the clock at a time; a keeper started for the dialog serves it
    // from then on, and another is asked for once it has gone.
    static std::mutex moving;
    const std::lock_guard lock(moving);
    if (KeeperSocket() < 0 && !KeeperMayBeAsked())
        return move(offset);
    if (KeeperSocket() < 0)
        SetKeeperSocket(StartKeeper());
    Error answer = err::privilegeNotHeld;
    if (KeeperSocket() >= 0 && !AskKeeper(KeeperSocket(), offset, answer) && KeeperMayBeAsked()) {
        ::close(KeeperSocket());
        SetKeeperSocket(-1);
    }
    return answer;
}

void LowerClockRight() {
    SetClockCapability({CAP_EFFECTIVE}, CAP_CLEAR);
}

void DropClockRight() {
    RunAs service;
    if (::geteuid() != 0) {
        GiveUpEveryCapability();
        return;
    }
    if (!ServiceUser(service) || !BecomeUser(service, false) ||
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        // No run that never sets the clock keeps root.
        std::fputs("chronex: could not give up root\n", stderr);
        std::_Exit(1);
    }
}

} // namespace sys

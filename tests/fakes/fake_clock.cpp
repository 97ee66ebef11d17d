#include "fake_platform.h"

#include "platform/system_time_range.h"

#include <algorithm>
#include <ctime>

FakePlatform& Fake() {
    static FakePlatform fake;
    return fake;
}

namespace sys {

void GetSystemTime(SYSTEMTIME* time) {
    FakePlatform& f = Fake();
    if (f.readings.empty()) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        *time = SystemTimeFromClock(now);
        return;
    }
    *time = f.readings[std::min(f.nextReading, f.readings.size() - 1)];
    ++f.nextReading;
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
    FakePlatform& f = Fake();
    f.calls.push_back("SetSystemTime");
    f.lastErrorAtClockCall = GetLastError();
    if (!IsValidSystemTime(*time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without tokens there is no privilege to hold.
    if (!f.privilegeRaised && f.openTokenError != ERROR_CALL_NOT_IMPLEMENTED) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    f.clockSets.push_back(*time);
    return TRUE;
}

} // namespace sys

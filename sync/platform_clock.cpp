#include "sync/platform.h"
#include "sync/system_time_range.h"

#include <cerrno>
#include <ctime>

void GetSystemTime(SYSTEMTIME* time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    *time =
        SYSTEMTIME{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                   static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                   static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                   static_cast<WORD>(utc.tm_sec),         static_cast<WORD>(now.tv_nsec / 1000000)};
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
    if (time == nullptr || !IsValidSystemTime(*time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timespec target{SecondsSinceUnixEpoch(*time), long(time->wMilliseconds) * 1000000L};
    if (::clock_settime(CLOCK_REALTIME, &target) != 0) {
        SetLastError(errno == EPERM ? ERROR_PRIVILEGE_NOT_HELD : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

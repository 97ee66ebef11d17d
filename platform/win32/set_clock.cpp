#include "clock_privilege.h"
#include "platform/system.h"

namespace sys {

Result SetClock(const SystemTime& utc) {
    const SYSTEMTIME record{utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                            utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    return SetClockBy(TokenCalls{}, record);
}

void LowerClockRight() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return; // no token, no privilege to lower
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, 0}}};
    if (::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

} // namespace sys

#include "clock_privilege.h"
#include "platform/system.h"

namespace sys {

Result SetClock(const SystemTime& utc) {
    const SYSTEMTIME record{utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                            utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    return SetClockBy(TokenCalls{}, record);
}

namespace {

// Sets the system-time privilege's attributes in the process token: 0 switches it off,
// SE_PRIVILEGE_REMOVED takes it out for good.
void SetClockPrivilege(DWORD attributes) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return; // no token, no privilege to change
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, attributes}}};
    if (::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

} // namespace

void LowerClockRight() {
    SetClockPrivilege(0);
}

void DropClockRight() {
    SetClockPrivilege(SE_PRIVILEGE_REMOVED);
}

// The elevated process itself holds the right and moves the clock; its exchanges run in a
// restricted child (RunApart).
void KeepClockRightApart(MoveBy, Asker) {}

Result MoveClock(double offset, MoveBy move) {
    return move(offset);
}

} // namespace sys

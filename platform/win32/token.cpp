// The process token and the system-time privilege, which Windows gives to administrators
// switched off; the program keeps it so except around the clock call.
#include "platform/system_calls.h"

namespace sys {

HANDLE GetCurrentProcess() {
    return ::GetCurrentProcess();
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    return ::OpenProcessToken(process, desiredAccess, token);
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID* luid) {
    return ::LookupPrivilegeValueW(systemName, name, luid);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState,
                           DWORD bufferLength, PTOKEN_PRIVILEGES previousState,
                           DWORD* returnLength) {
    return ::AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState,
                                   returnLength);
}

BOOL CloseHandle(HANDLE handle) {
    return ::CloseHandle(handle);
}

void LowerClockPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return; // no token, no privilege to lower
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, 0}}};
    if (::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

} // namespace sys

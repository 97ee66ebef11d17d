#include "fake_platform.h"

namespace {
int tokenObject;
}

namespace sys {

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(-1);
}

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE* token) {
    FakePlatform& f = Fake();
    f.calls.push_back("OpenProcessToken");
    if (f.openTokenError != ERROR_SUCCESS) {
        SetLastError(f.openTokenError);
        return FALSE;
    }
    *token = &tokenObject;
    return TRUE;
}

BOOL LookupPrivilegeValueW(LPCWSTR, LPCWSTR name, LUID* luid) {
    FakePlatform& f = Fake();
    f.calls.push_back("LookupPrivilegeValueW");
    if (f.lookupFails || std::wstring(name) != SE_SYSTEMTIME_NAME) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    *luid = LUID{25, 0};
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL, PTOKEN_PRIVILEGES state, DWORD, PTOKEN_PRIVILEGES,
                           DWORD*) {
    FakePlatform& f = Fake();
    const bool raise = (state->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    f.calls.push_back(raise ? "AdjustTokenPrivileges(raise)" : "AdjustTokenPrivileges(lower)");
    if (token != &tokenObject || state->PrivilegeCount != 1 || f.adjustFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (raise && !f.privilegePermitted) {
        SetLastError(ERROR_NOT_ALL_ASSIGNED);
        return TRUE;
    }
    f.privilegeRaised = raise;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    Fake().calls.push_back("CloseHandle");
    return handle == &tokenObject;
}

void LowerClockPrivilege() {
    Fake().privilegeRaised = false;
}

} // namespace sys

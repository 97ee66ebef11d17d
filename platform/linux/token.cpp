// The system-time privilege is CAP_SYS_TIME. Capabilities belong to threads on Linux, so
// raising it affects only the thread that sets the clock.
#include "platform/system_calls.h"
#include "wsa_error.h"

#include <cerrno>
#include <cwctype>
#include <sys/capability.h>

namespace {

const HANDLE currentProcess = reinterpret_cast<HANDLE>(-1);

struct Token {
    DWORD access;
};

bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

// Sets CAP_SYS_TIME's flag in one set of the calling thread; FALSE with the last error set.
BOOL SetClockCapability(cap_flag_t set, cap_flag_value_t value) {
    cap_t caps = ::cap_get_proc();
    if (caps == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    cap_value_t clock = CAP_SYS_TIME;
    int result = ::cap_set_flag(caps, set, 1, &clock, value);
    if (result == 0)
        result = ::cap_set_proc(caps);
    int error = errno;
    ::cap_free(caps);
    if (result != 0) {
        SetLastError(error == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

bool ClockCapabilityPermitted() {
    cap_t caps = ::cap_get_proc();
    cap_flag_value_t permitted = CAP_CLEAR;
    if (caps != nullptr)
        ::cap_get_flag(caps, CAP_SYS_TIME, CAP_PERMITTED, &permitted);
    ::cap_free(caps);
    return permitted == CAP_SET;
}

} // namespace

namespace sys {

HANDLE GetCurrentProcess() {
    return currentProcess;
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    if (process != currentProcess || token == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!CAP_IS_SUPPORTED(CAP_SYS_TIME)) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    *token = new Token{desiredAccess};
    return TRUE;
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID* luid) {
    if (systemName != nullptr && *systemName != L'\0') {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (name == nullptr || luid == nullptr || !SameNameIgnoringCase(name, SE_SYSTEMTIME_NAME)) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    *luid = LUID{CAP_SYS_TIME, 0};
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState,
                           DWORD /*bufferLength*/, PTOKEN_PRIVILEGES previousState,
                           DWORD* returnLength) {
    auto* t = static_cast<Token*>(token);
    if (t == nullptr || token == currentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((t->access & TOKEN_ADJUST_PRIVILEGES) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (previousState != nullptr || returnLength != nullptr ||
        (!disableAll && newState == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (disableAll) {
        if (!SetClockCapability(CAP_EFFECTIVE, CAP_CLEAR))
            return FALSE;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    bool allAssigned = true;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = newState->Privileges[i];
        bool enable = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        if (p.Luid.LowPart != CAP_SYS_TIME || p.Luid.HighPart != 0 ||
            (enable && !ClockCapabilityPermitted())) {
            allAssigned = false;
            continue;
        }
        if (!SetClockCapability(CAP_EFFECTIVE, enable ? CAP_SET : CAP_CLEAR))
            return FALSE;
    }
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == currentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Token*>(handle);
    return TRUE;
}

void LowerClockPrivilege() {
    SetClockCapability(CAP_EFFECTIVE, CAP_CLEAR);
}

} // namespace sys

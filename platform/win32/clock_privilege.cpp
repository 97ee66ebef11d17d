#include "clock_privilege.h"

namespace sys {
namespace {

// The error a failed call left. Every such failure means the clock was not set, so one that
// leaves no number counts as the want of the right.
Error LastFailure() {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : sys::Error(err::privilegeNotHeld);
}

Result SetClockCall(const TokenCalls& calls, const SYSTEMTIME& utc) {
    return calls.setSystemTime(&utc) ? Result() : Result(LastFailure());
}

} // namespace

Result SetClockBy(const TokenCalls& calls, const SYSTEMTIME& utc) {
    HANDLE token = nullptr;
    if (!calls.openProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                                &token)) {
        if (::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
            return LastFailure();
        // A system without security tokens: there is no privilege to raise.
        ::SetLastError(ERROR_SUCCESS);
        return SetClockCall(calls, utc);
    }

    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, 0}}};
    if (!calls.lookupPrivilegeValue(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid)) {
        const Error error = LastFailure();
        calls.closeHandle(token);
        return error;
    }
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Accepted does not mean granted (ERROR_NOT_ALL_ASSIGNED): the clock call then fails.
    const Result set = calls.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)
                           ? SetClockCall(calls, utc)
                           : Result(LastFailure());
    // Switched off whatever it was before: the program holds it on only around the clock call.
    privileges.Privileges[0].Attributes &= ~DWORD(SE_PRIVILEGE_ENABLED);
    calls.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    calls.closeHandle(token);
    return set;
}

} // namespace sys

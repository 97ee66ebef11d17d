// Setting the clock under the system-time privilege, which Windows gives administrators
// switched off: raised around the one clock call and lowered again. The calls are taken from a
// table so that tests can script them and never move the clock.
#pragma once

#include "platform/result.h"
#include "windows_api.h"

namespace sys {

struct TokenCalls {
    decltype(&::OpenProcessToken) openProcessToken = &::OpenProcessToken;
    decltype(&::LookupPrivilegeValueW) lookupPrivilegeValue = &::LookupPrivilegeValueW;
    decltype(&::AdjustTokenPrivileges) adjustTokenPrivileges = &::AdjustTokenPrivileges;
    decltype(&::SetSystemTime) setSystemTime = &::SetSystemTime;
    decltype(&::CloseHandle) closeHandle = &::CloseHandle;
};

// Opens the process's token, looks the privilege up, raises it, sets the clock, lowers it again
// whether or not raising succeeded, and closes the token. Without security tokens
// (ERROR_CALL_NOT_IMPLEMENTED) the clock call alone decides, made with the last error cleared.
// Done only when the clock call succeeded; otherwise the error of the step that failed.
Result SetClockBy(const TokenCalls& calls, const SYSTEMTIME& utc);

} // namespace sys

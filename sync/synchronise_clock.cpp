#include "sync/synchronise_clock.h"

#include "platform/system_calls.h"
#include "sntp/client.h"
#include "sync/status_text.h"

namespace {

// Raises the system-time privilege, sets the clock, and lowers the privilege again on every
// path on which raising it was attempted. TRUE only when the clock was set.
BOOL SetClockWithPrivilege(const CSNTPTimestamp& newTime) {
    HANDLE token = nullptr;
    if (!sys::OpenProcessToken(sys::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                               &token)) {
        if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
            return FALSE;
        // A system without security tokens: the clock call alone decides.
        SetLastError(ERROR_SUCCESS);
        const SYSTEMTIME record = newTime.ToSystemTimeForClock();
        return sys::SetSystemTime(&record);
    }

    BOOL set = FALSE;
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, 0}}};
    if (sys::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid)) {
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
            const SYSTEMTIME record = newTime.ToSystemTimeForClock();
            set = sys::SetSystemTime(&record);
        }
        privileges.Privileges[0].Attributes &= ~SE_PRIVILEGE_ENABLED;
        sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    sys::CloseHandle(token);
    return set;
}

// The time the clock is set to: the clock now, moved by the offset.
CSNTPTimestamp SetTarget(CSNTPTimestamp now, double localClockOffset) {
    return now.AddSeconds(localClockOffset);
}

std::wstring SuccessTextNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return SuccessText(local);
}

} // namespace

std::wstring SynchroniseClock(const std::wstring& server) {
    return SynchroniseClockBy(
        [&server](SNTPResponse& response) { return CSNTPClient().QueryServer(server, response); });
}

std::wstring SynchroniseClockBy(const std::function<BOOL(SNTPResponse&)>& query) {
    SNTPResponse response{};
    if (!query(response))
        return RetrieveFailureText(GetLastError());

    // Computed once, before the privilege work, whose duration is not added.
    const CSNTPTimestamp newTime = SetTarget(CSNTPTimestamp::Now(), response.localClockOffset);
    if (!SetClockWithPrivilege(newTime))
        return SetFailureText();
    return SuccessTextNow();
}

double ClockMove(double localClockOffset) {
    const CSNTPTimestamp now = CSNTPTimestamp::Now();
    return CSNTPTimestamp::ClockDifference(SetTarget(now, localClockOffset), now);
}

#include "sync/synchronise_clock.h"

#include "sntp/client.h"
#include "sync/status_text.h"

namespace {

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

std::wstring SynchroniseClockBy(const std::function<sys::Result(SNTPResponse&)>& query) {
    SNTPResponse response{};
    if (const sys::Result queried = query(response); !queried)
        return RetrieveFailureText(queried.error());

    // Computed once, before the privilege work, whose duration is not added.
    const CSNTPTimestamp newTime = SetTarget(CSNTPTimestamp::Now(), response.localClockOffset);
    if (!sys::SetClock(newTime.ToSystemTimeForClock()))
        return SetFailureText();
    return SuccessTextNow();
}

double ClockMove(double localClockOffset) {
    const CSNTPTimestamp now = CSNTPTimestamp::Now();
    return CSNTPTimestamp::ClockDifference(SetTarget(now, localClockOffset), now);
}

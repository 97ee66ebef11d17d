#include "sync/synchronise_clock.h"

#include "sntp/client.h"
#include "sync/status_text.h"

namespace {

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

    if (!sys::MoveClock(response.localClockOffset, SetClockFromOffset))
        return SetFailureText();
    return SuccessTextNow();
}

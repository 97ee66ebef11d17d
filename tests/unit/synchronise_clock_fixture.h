// Synchronisations against a scripted server on the stand-in clock, with the success texts
// that the run could have produced.
#pragma once

#include "fake_clock_test.h"
#include "scripted_server.h"
#include "success_texts.h"
#include "sync/synchronise_clock.h"

#include <algorithm>

// The server's clock 10 s ahead of the stand-in clock.
inline std::optional<Datagram> TenSecondsAhead(const Datagram& request) {
    return ServerReply(request, clockStamp.AddSeconds(10), clockStamp.AddSeconds(10));
}

class SynchroniseClockTest : public FakeClockTest {
protected:
    std::wstring Synchronise(const std::wstring& host = L"127.0.1.20") {
        const std::time_t before = std::time(nullptr);
        std::wstring text = SynchroniseClock(host);
        successTexts = SuccessTextsBetween(before, std::time(nullptr));
        return text;
    }
    bool IsSuccess(const std::wstring& text) const {
        return std::find(successTexts.begin(), successTexts.end(), text) != successTexts.end();
    }

    // A test with servers of its own ends this one first: under Wine every server takes port
    // 123 on all addresses.
    std::optional<ScriptedServer> server{std::in_place, "127.0.1.20", TenSecondsAhead};
    std::vector<std::wstring> successTexts;
};

#include "sync/server_name.h"
#include "sync/status_text.h"

#include <gtest/gtest.h>

namespace {

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(StatusTextTest, Texts) {
    EXPECT_EQ(L"Time was successfully synchronised at  14. 2. 2020 07:05:09\n",
              SuccessText(Local(2020, 2, 14, 7, 5, 9)));
    EXPECT_EQ(L"Time was successfully synchronised at  1. 3. 2021 09:03:04\n",
              SuccessText(Local(2021, 3, 1, 9, 3, 4)));
    EXPECT_EQ(L"Time was successfully synchronised at  31. 12. 2099 23:59:10\n",
              SuccessText(Local(2099, 12, 31, 23, 59, 10)));
    EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 10060\n",
              RetrieveFailureText(err::timedOut));
    // Printed signed, as the number is read back.
    EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned -1\n",
              RetrieveFailureText(0xFFFFFFFF));
}

// White space at both ends, then the root's dot, which SNI and certificates never carry.
TEST(ServerNameTest, TrimsWhiteSpaceAtBothEndsAndTheRootsDot) {
    const struct {
        std::wstring given, trimmed;
    } cases[] = {
        {L"time.nist.gov", L"time.nist.gov"},
        {L"  time.nist.gov \t", L"time.nist.gov"},
        {L"\n\r\v\f time-a-g.nist.gov", L"time-a-g.nist.gov"},
        {L"a b", L"a b"},
        {L" \t ", L""},
        {L"", L""},
        {L"ptbtime1.ptb.de.", L"ptbtime1.ptb.de"},
        {L" ptbtime1.ptb.de.\t", L"ptbtime1.ptb.de"},
        {L"127.0.0.1.", L"127.0.0.1"},
        {L"a..", L"a."}, // one dot alone: the name left is not found
        {L"a. ", L"a"},
        {L".", L""},
        {L".a", L".a"},
    };
    for (const auto& c : cases) {
        std::wstring name = c.given;
        TrimServerName(name);
        EXPECT_EQ(c.trimmed, name);
    }
}

} // namespace

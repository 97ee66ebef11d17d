#include "sockets.h"
#include "tools/query_report.h"

#include <gtest/gtest.h>

namespace {

SNTPResponse Answer(CSNTPTimestamp transmit) {
    SNTPResponse r{};
    r.leapIndicator = 1;
    r.stratum = 2;
    r.transmitTime = transmit;
    r.localClockOffset = -0.000412;
    r.roundTripDelay = 0.000081;
    r.serverAddress = sys::IPv4Address(htonl(0x7f000204)); // 127.0.2.4
    return r;
}

TEST(QueryReportTest, JsonHoldsEveryFieldOnOneLine) {
    // 2020-02-14 07:05:09.25 UTC.
    const SNTPResponse r = Answer(CSNTPTimestamp(3790652709u, 0x40000000u));
    EXPECT_EQ("{\"server\":\"127.0.2.4\",\"address\":\"127.0.2.4\",\"stratum\":2,\"leap\":1,"
              "\"offset\":-0.000412,\"delay\":0.000081,"
              "\"server_time\":\"2020-02-14T07:05:09.250000Z\",\"clock_kept_by_service\":true}\n",
              QueryJson(L"127.0.2.4", r, true));
    // A name, with the address it led to.
    SNTPResponse named = r;
    named.serverAddress = sys::IPv4Address(htonl(0xc0a80a01));
    EXPECT_NE(std::string::npos,
              QueryJson(L"time.nist.gov", named, false).find("\"address\":\"192.168.10.1\","));
}

TEST(QueryReportTest, TextHoldsOneFieldALine) {
    const SNTPResponse r = Answer(CSNTPTimestamp(3790652709u, 0));
    EXPECT_EQ("server 127.0.2.4\nstratum 2\nleap 1\noffset -0.000412\ndelay 0.000081\n"
              "clock_kept_by_service no\n",
              QueryReport(L"127.0.2.4", r, false));
    EXPECT_NE(std::string::npos, QueryReport(L"s", r, true).find("\nclock_kept_by_service yes\n"));
    EXPECT_NE(std::string::npos,
              QueryJson(L"s", r, false).find(",\"clock_kept_by_service\":false}\n"));
}

TEST(QueryReportTest, ServerTimeIsReadAsTheClockWouldReadIt) {
    const struct {
        CSNTPTimestamp transmit;
        std::string text;
    } cases[] = {
        {CSNTPTimestamp(0xffffffffu, 0xffffffffu), "2036-02-07T06:28:15.999999Z"},
        {CSNTPTimestamp(0, 0), "2036-02-07T06:28:16.000000Z"}, // the next era
        {CSNTPTimestamp(3790652709u, 0x431cu), "2020-02-14T07:05:09.000004Z"},
    };
    for (const auto& c : cases) {
        const std::string json = QueryJson(L"s", Answer(c.transmit), false);
        EXPECT_NE(std::string::npos, json.find("\"server_time\":\"" + c.text + "\"")) << json;
    }
}

TEST(QueryReportTest, EverySampleIsListedInOrder) {
    const SNTPResponse r = Answer(CSNTPTimestamp(3790652709u, 0));
    SNTPResponse slower = r;
    slower.roundTripDelay = 0.0125;
    slower.localClockOffset = 0.25;
    const std::vector<Sample> samples = {
        {true, err::none, slower}, {false, err::timedOut, {}}, {true, err::none, r}};
    EXPECT_NE(std::string::npos,
              QueryJson(L"s", r, false, nullptr, &samples)
                  .find(",\"clock_kept_by_service\":false,\"samples\":["
                        "{\"address\":\"127.0.2.4\",\"offset\":0.250000,\"delay\":0.012500,"
                        "\"server_time\":\"2020-02-14T07:05:09.000000Z\"},"
                        "{\"error\":10060},"
                        "{\"address\":\"127.0.2.4\",\"offset\":-0.000412,\"delay\":0.000081,"
                        "\"server_time\":\"2020-02-14T07:05:09.000000Z\"}]}\n"));
    EXPECT_NE(std::string::npos,
              QueryReport(L"s", r, false, nullptr, &samples)
                  .find("\nclock_kept_by_service no\nsamples 2 of 3 answered\n"));
}

TEST(QueryReportTest, ATimeoutNamesTheTimeAwaited) {
    EXPECT_EQ("Query of s failed with error 10060 (no reply within 5 seconds).\n",
              QueryFailure(L"s", err::timedOut));
    EXPECT_EQ("Query of s failed with error 10060 (no reply within 1 second).\n",
              QueryFailure(L"s", err::timedOut, 1000));
    EXPECT_EQ("Query of s failed with error 10060 (no reply within 0.5 seconds).\n",
              QueryFailure(L"s", err::timedOut, 500));
}

// What did not answer in time, where the time ran out; the number stays the one the status
// line shows.
TEST(QueryReportTest, ATimeoutNamesWhatDidNotAnswer) {
    EXPECT_EQ("Query of s failed with error 11002 (the name server did not answer within 2 "
              "seconds).\n",
              QueryFailure(L"s", err::tryAgain, 2000, Awaited::NameServer));
    EXPECT_EQ("Query of s failed with error 10060 (the key exchange did not end within 2 "
              "seconds).\n",
              QueryFailure(L"s", err::timedOut, 2000, Awaited::KeyExchange));
    EXPECT_EQ("Query of s failed with error 10060 (no reply within 2 seconds).\n",
              QueryFailure(L"s", err::timedOut, 2000, Awaited::Reply));
    // A name server that answered that it cannot answer now.
    EXPECT_EQ("Query of s failed with error 11002 (name lookup failed for now, try again).\n",
              QueryFailure(L"s", err::tryAgain, 2000));
}

// The name comes back as the user typed it: in JSON in ASCII whatever the locale's encoding; in
// the text and the failure's sentence (here in the C locale) with its control characters
// escaped, so that no name begins a line or sends the terminal a command.
TEST(QueryReportTest, ServerNameIsEscaped) {
    const struct {
        std::wstring name;
        std::string json;
        std::string text;
    } cases[] = {
        {L"a\"b\\c", R"("a\"b\\c")", R"(a"b\\c)"},
        {L"tab\there\x7f", R"("tab\u0009here\u007f")", R"(tab\011here\177)"},
        // Other characters as the locale writes them.
        {L"zeit.\u00e4\u00f6.example", R"("zeit.\u00e4\u00f6.example")",
         LocaleText(L"zeit.\u00e4\u00f6.example")},
        // one wchar_t on Linux, a surrogate pair on Windows
        {L"\U0001F600", R"("\ud83d\ude00")", LocaleText(L"\U0001F600")},
        {L"a\nQuery of b", R"("a\u000aQuery of b")", R"(a\nQuery of b)"},
        {L"\x1b[2J\x1b]0;title\x07", R"("\u001b[2J\u001b]0;title\u0007")",
         R"(\033[2J\033]0;title\007)"},
        {L"\x01\r\u009b31m", R"("\u0001\u000d\u009b31m")", R"(\001\015\23331m)"},
    };
    for (const auto& c : cases) {
        const std::string json = QueryJson(c.name, Answer({}), false);
        EXPECT_EQ(0u, json.find("{\"server\":" + c.json + ",")) << json;
        const std::string text = QueryReport(c.name, Answer({}), false);
        EXPECT_EQ(0u, text.find("server " + c.text + "\nstratum ")) << text;
        EXPECT_EQ("Query of " + c.text +
                      " failed with error 10054 (no SNTP server on that host).\n",
                  QueryFailure(c.name, err::connectionReset));
    }
}

} // namespace

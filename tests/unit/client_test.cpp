#include "fake_clock_test.h"
#include "scripted_server.h"
#include "sntp/client.h"
#include "sntp/socket.h"
#include "tools/query_report.h"
#include "wine.h"

#include <clocale>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// The server's clock 10 s ahead of the stand-in clock, which stands still; it answers at once.
std::optional<Datagram> TenSecondsAhead(const Datagram& request) {
    return ServerReply(request, clockStamp.AddSeconds(10), clockStamp.AddSeconds(10));
}

class ClientTest : public FakeClockTest {
protected:
    sys::Result Query(const std::wstring& host) {
        response = SNTPResponse{};
        return CSNTPClient().QueryServer(host, response);
    }

    SNTPResponse response{};
};

TEST_F(ClientTest, EachRequestCarriesSixtyFourRandomBitsAndNothingOfTheClock) {
    ScriptedServer server("127.0.1.1", TenSecondsAhead);
    Fake().randomBytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    ASSERT_TRUE(Query(L"127.0.1.1"));
    ASSERT_TRUE(Query(L"127.0.1.1"));
    ASSERT_EQ(2u, server.Requests().size());
    for (std::size_t i = 0; i < 2; ++i) {
        Datagram expected(48, 0);
        expected[0] = 0x1B;
        std::copy_n(Fake().randomBytes.begin() + std::ptrdiff_t(8 * i), 8, expected.begin() + 40);
        EXPECT_EQ(expected, server.Requests()[i]) << "request " << i;
    }
}

// The stand-in clock reads T4 a second after T1; the server takes half a second of it.
TEST_F(ClientTest, RecordFromRepliesOfEveryAcceptedLength) {
    for (std::size_t length : {48u, 68u, 69u, 200u}) {
        SCOPED_TRACE(length);
        ScriptedServer server("127.0.1.2", [length](const Datagram& request) {
            Datagram reply =
                ServerReply(request, clockStamp.AddSeconds(10), clockStamp.AddSeconds(10.5));
            reply.resize(length, 0xA5); // key identifier and digest, not examined
            return reply;
        });
        Fake().readings = {clockReading, {2020, 2, 5, 14, 6, 16, 17, 500}};
        Fake().nextReading = 0;
        ASSERT_TRUE(Query(L"127.0.1.2"));
        EXPECT_EQ(0, response.leapIndicator);
        EXPECT_EQ(2, response.stratum);
        // T1 and T4 are our own clock's, whatever the cookie.
        EXPECT_EQ(clockStamp, response.originateTime);
        EXPECT_EQ(clockStamp.AddSeconds(10), response.receiveTime);
        EXPECT_EQ(clockStamp.AddSeconds(10.5), response.transmitTime);
        EXPECT_EQ(clockStamp.AddSeconds(1), response.destinationTime);
        EXPECT_EQ("127.0.1.2", sys::AddressText(response.serverAddress));
        EXPECT_NEAR(9.75, response.localClockOffset, 1e-9);
        EXPECT_NEAR(0.5, response.roundTripDelay, 1e-9);
    }
}

TEST_F(ClientTest, NoRequestLeavesWhenTheRandomSourceFails) {
    ScriptedServer server("127.0.1.9", TenSecondsAhead);
    Fake().randomFails = true;
    EXPECT_EQ(err::genFailure, Query(L"127.0.1.9").error());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ClientTest, RefusesRepliesThatAreNoAnswerToTheRequest) {
    const struct {
        const char* name;
        std::function<void(Datagram&)> spoil;
    } cases[] = {
        {"47 bytes", [](Datagram& d) { d.resize(47); }},
        {"1 byte", [](Datagram& d) { d.resize(1); }},
        {"client mode", [](Datagram& d) { d[0] = 0x1B; }},
        {"stratum 0", [](Datagram& d) { d[1] = 0; }},
        {"stratum 16", [](Datagram& d) { d[1] = 16; }},
        {"leap 3", [](Datagram& d) { d[0] |= 0xC0; }},
        {"zero transmit", [](Datagram& d) { std::fill(d.begin() + 40, d.begin() + 48, 0); }},
        {"zero receive", [](Datagram& d) { std::fill(d.begin() + 32, d.begin() + 40, 0); }},
        // Sent before it was received: measured on a server so scripted, an hour's reply moved
        // the clock by half an hour.
        {"transmit before receive",
         [](Datagram& d) { PutStamp(d, 32, clockStamp.AddSeconds(10.5 + 3600)); }},
        // The stand-in clock stands still, so the round trip is 0: a server that took half a
        // second of it would give a delay of -0.5 s.
        {"server time beyond the round trip",
         [](Datagram& d) { PutStamp(d, 40, clockStamp.AddSeconds(10.5)); }},
        // What the originate held before it was a random cookie: the clock's reading.
        {"originate of the clock reading", [](Datagram& d) { PutStamp(d, 24, clockStamp); }},
        {"originate mismatch", [](Datagram& d) { d[31] ^= 1; }},
        {"all zero", [](Datagram& d) { std::fill(d.begin(), d.end(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server("127.0.1.3", [&c](const Datagram& request) {
            Datagram reply = *TenSecondsAhead(request);
            c.spoil(reply);
            return reply;
        });
        EXPECT_EQ(replyRefusedError, Query(L"127.0.1.3").error());
    }
}

// A Kiss-o'-Death is refused as before, and its code said; one that answers no request of ours
// says none. The code of an earlier exchange never stays.
TEST_F(ClientTest, AKissOfDeathIsRefusedWithItsCode) {
    const struct {
        const char* code;
        bool answersTheRequest;
        KissCode kiss;
    } cases[] = {
        {"DENY", true, KissCode::deny},  {"RSTR", true, KissCode::restrict},
        {"RATE", true, KissCode::rate},  {"INIT", true, KissCode::none},
        {"DENY", false, KissCode::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptedServer server("127.0.1.10", [&c](const Datagram& request) {
            Datagram reply = KissReply(request, c.code);
            if (!c.answersTheRequest)
                reply[31] ^= 1;
            return reply;
        });
        EXPECT_EQ(replyRefusedError, Query(L"127.0.1.10").error());
        EXPECT_EQ(c.kiss, response.kiss);
    }
    ScriptedServer server("127.0.1.10", [](const Datagram& request) {
        return ServerReply(request, clockStamp.AddSeconds(10), clockStamp.AddSeconds(10));
    });
    response.kiss = KissCode::deny;
    ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.1.10", response));
    EXPECT_EQ(KissCode::none, response.kiss);
}

// Datagrams of random bytes, and replies valid in all but their random originate time, which
// only the request's cookie tells from an answer.
TEST_F(ClientTest, RandomDatagramsAreRefusedAndHarmless) {
    std::mt19937 random(20261215);
    Datagram next;
    ScriptedServer server("127.0.1.4", [&next](const Datagram&) { return next; });
    for (int i = 0; i < 40; ++i) {
        next.resize(1 + random() % 200);
        for (std::uint8_t& b : next)
            b = std::uint8_t(random());
        EXPECT_EQ(replyRefusedError, Query(L"127.0.1.4").error());

        next = ServerReply(Datagram(48, 0), clockStamp.AddSeconds(10), clockStamp.AddSeconds(10.5));
        PutStamp(next, 24, CSNTPTimestamp(std::uint64_t(random()) << 32 | random()));
        EXPECT_EQ(replyRefusedError, Query(L"127.0.1.4").error());
    }
}

TEST_F(ClientTest, AnEmptyDatagramIsRefused) {
    ScriptedServer server("127.0.1.5", [](const Datagram&) { return Datagram{}; });
    EXPECT_EQ(replyRefusedError, Query(L"127.0.1.5").error());
}

TEST_F(ClientTest, SilentServerTimesOutAfterFiveSeconds) {
    ScriptedServer server("127.0.1.6", [](const Datagram&) { return std::nullopt; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(err::timedOut, Query(L"127.0.1.6").error());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    EXPECT_GE(took, 4990);
    EXPECT_LT(took, 6500);
    EXPECT_EQ(1u, server.Requests().size()); // no retry
}

// What sending to the limited broadcast address, given as an address, fails with: refused where
// a route leads there, unreachable where loopback is the only network.
sys::Error LimitedBroadcastError() {
    CSNTPSocket socket;
    const std::uint8_t byte[1] = {};
    sys::Result sent = socket.ConnectTo({sys::IPv4Address(0xFFFFFFFF)}, sntpPort);
    if (sent)
        sent = sys::Send(socket.Handle(), byte);
    return sent.error();
}

// None of these leaves the machine: the names are refused by the resolver itself, without
// asking a name server, and the addresses are loopback's or the limited broadcast address.
TEST_F(ClientTest, FailuresBeforeAnyReplyCarryTheirReason) {
    const struct {
        const wchar_t* host;
        sys::Error error;
    } cases[] = {
        {L"127.0.1.7", err::connectionReset}, // nothing listens: the port is closed
        {L"a..b", err::hostNotFound},         // an empty label
        {L"127.255.255.255", 10013}, // loopback's broadcast: sending there is refused (access)
        // Reads as INADDR_NONE, so it is looked up as a name, which gives the address itself.
        {L"255.255.255.255", LimitedBroadcastError()},
        // Neither ASCII (the C locale) nor Windows' Western code page has it, and nothing may
        // stand in for it.
        {L"\u4f8b.example", err::noUnicodeTranslation},
        {L"", err::invalidParameter}, // callers never pass one
    };
    for (const auto& c : cases) {
        if (c.error == err::connectionReset && RunningUnderWine())
            continue; // Wine reports the closed port as a time-out, 10060
        EXPECT_EQ(c.error, Query(c.host).error()) << c.host;
    }
}

TEST_F(ClientTest, NamesInTheLocaleEncodingFitTheirBuffer) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    // Three bytes a character in UTF-8: converted whole, then looked up and not found.
    EXPECT_EQ(err::hostNotFound, Query(L"\u4f8b\u3048\u4f8b\u3048").error());
    std::setlocale(LC_CTYPE, "C");
}

// A UTF-8 code page holds every character, but not an unpaired surrogate: converting it with
// the system's default flags would put U+FFFD in its place and look up another name.
TEST_F(ClientTest, AnUnpairedSurrogateIsRefusedInAUtf8Locale) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    EXPECT_EQ(err::noUnicodeTranslation, Query(L"a\xd800.example").error());
    std::setlocale(LC_CTYPE, "C");
}

TEST_F(ClientTest, NamesAreLookedUp) {
    Fake().Reset(); // real clock: localhost is served by the unshifted scripted clock below
    ScriptedServer server("127.0.0.1", TenSecondsAhead);
    ASSERT_TRUE(Query(L"localhost"));
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_EQ("127.0.0.1", sys::AddressText(response.serverAddress));
}

} // namespace

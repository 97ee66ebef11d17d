#include "platform/calendar.h"
#include "sntp/client.h"
#include "sync/status_text.h"
#include "synchronise_clock_fixture.h"
#include "wine.h"

#include <gtest/gtest.h>

namespace {

TEST_F(SynchroniseClockTest, SetsTheClockByTheOffset) {
    const std::wstring text = Synchronise();
    EXPECT_TRUE(IsSuccess(text)) << text;
    EXPECT_EQ(1, Fake().clockCalls);
    ASSERT_EQ(1u, Fake().clockSets.size());
    const sys::SystemTime set = Fake().clockSets[0];
    EXPECT_EQ((std::tuple{2020, 2, 14, 6, 16, 26, 500}),
              (std::tuple{set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute, set.wSecond,
                          set.wMilliseconds}));
}

TEST_F(SynchroniseClockTest, TheClockIsSetToTheNearestMillisecond) {
    const struct {
        std::uint16_t ms;
        std::uint32_t extraTicks; // 100 ns each beyond the millisecond
        std::uint16_t setSecond, setMs;
    } cases[] = {{500, 4000, 26, 500}, {500, 6000, 26, 501}, {999, 6000, 27, 0}};
    server.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraTicks);
        sys::SystemTime reading = clockReading;
        reading.wMilliseconds = c.ms;
        Fake().Reset();
        Fake().readings = {reading};
        Fake().extraTicks = c.extraTicks;
        // A server exactly 10 s ahead of our clock, to the tick.
        const CSNTPTimestamp ahead = CSNTPTimestamp::Now().AddSeconds(10);
        ScriptedServer exact("127.0.1.25", [ahead](const Datagram& request) {
            return ServerReply(request, ahead, ahead);
        });
        Synchronise(L"127.0.1.25");
        ASSERT_EQ(1u, Fake().clockSets.size());
        EXPECT_EQ(c.setSecond, Fake().clockSets[0].wSecond);
        EXPECT_EQ(c.setMs, Fake().clockSets[0].wMilliseconds);
    }
}

TEST_F(SynchroniseClockTest, WithoutTheRightTheClockStaysAndTheTextSaysSo) {
    Fake().rightHeld = false;
    EXPECT_EQ(L"Failed to set the local time, please try to run the program with Administrator "
              L"privileges.\n",
              Synchronise());
    EXPECT_EQ(1, Fake().clockCalls);
    EXPECT_TRUE(Fake().clockSets.empty());
}

TEST_F(SynchroniseClockTest, FailedQueryReportsTheErrorAndLeavesTheClockAlone) {
    server.reset();
    if (!RunningUnderWine()) { // Wine reports the closed port as a time-out, 10060
        EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 10054\n",
                  Synchronise(L"127.0.1.21"));
        EXPECT_EQ(0, Fake().clockCalls);
    }

    ScriptedServer spoofer("127.0.1.22", [](const Datagram& request) {
        Datagram reply = *TenSecondsAhead(request);
        reply[24] ^= 0x80; // not our request's transmit time
        return reply;
    });
    EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 13\n",
              Synchronise(L"127.0.1.22"));
    EXPECT_EQ(0, Fake().clockCalls);
}

// A server whose clock is 10 s ahead of the stand-in clock's first reading.
ScriptedServer::Script TenSecondsAheadOf(const sys::SystemTime& reading) {
    const CSNTPTimestamp ahead = CSNTPTimestamp::FromSystemTime(reading).AddSeconds(10);
    return [ahead](const Datagram& request) { return ServerReply(request, ahead, ahead); };
}

TEST_F(SynchroniseClockTest, AWrappedCountNeverSetsADateBefore2036) {
    // Our clock and the server's both past the rollover: the counts are small.
    server.reset();
    Fake().readings = {{2036, 2, 4, 7, 6, 28, 20, 0}};
    std::optional<ScriptedServer> past(std::in_place, "127.0.1.20",
                                       TenSecondsAheadOf(Fake().readings[0]));
    Synchronise();
    ASSERT_EQ(1u, Fake().clockSets.size());
    const sys::SystemTime set = Fake().clockSets[0];
    EXPECT_EQ((std::tuple{2036, 2, 7, 6, 28, 30}),
              (std::tuple{set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute, set.wSecond}));

    // Our clock just before the rollover, the server's just after.
    past.reset();
    Fake().Reset();
    Fake().readings = {{2036, 2, 4, 7, 6, 28, 15, 0}};
    ScriptedServer across("127.0.1.20", TenSecondsAheadOf(Fake().readings[0]));
    Synchronise();
    ASSERT_EQ(1u, Fake().clockSets.size());
    EXPECT_EQ(2036, Fake().clockSets[0].wYear);
    EXPECT_EQ(25, Fake().clockSets[0].wSecond);
}

TEST_F(SynchroniseClockTest, TheMoveOfAClockFarFromTheServerIsWhatASynchronisationDoes) {
    // More than 68 years apart: the measured offset is the move modulo 2^32 s.
    const sys::SystemTime ours{2100, 1, 5, 1, 0, 0, 0, 0};
    const sys::SystemTime theirs{2026, 12, 2, 15, 12, 0, 0, 0};
    server.reset();
    Fake().readings = {ours};
    ScriptedServer there("127.0.1.26", [&theirs](const Datagram& request) {
        const CSNTPTimestamp stamp = CSNTPTimestamp::FromSystemTime(theirs);
        return ServerReply(request, stamp, stamp);
    });
    SNTPResponse response{};
    ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.1.26", response));
    EXPECT_NEAR(double(SecondsSinceUnixEpoch(theirs) - SecondsSinceUnixEpoch(ours)),
                ClockMove(response.localClockOffset), 1e-6);

    Synchronise(L"127.0.1.26");
    ASSERT_EQ(1u, Fake().clockSets.size());
    const sys::SystemTime set = Fake().clockSets[0];
    EXPECT_EQ((std::tuple{2026, 12, 15, 12, 0, 0}),
              (std::tuple{set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute, set.wSecond}));
}

std::int64_t UnixMilliseconds(const sys::SystemTime& t) {
    return SecondsSinceUnixEpoch(t) * 1000 + t.wMilliseconds;
}

TEST_F(SynchroniseClockTest, AForgerWhoKnowsOurClockNeverMovesTheClock) {
    // Our clock reads the same instant throughout, and the forger knows it: its replies carry
    // that reading as the originate time, a year ahead. The cookies are scripted, so that none
    // can be that reading by chance.
    Fake().randomBytes = {0x5A, 0x17, 0xC3, 0x08, 0x9E, 0x61, 0xF4, 0x2B, 0x3D};
    server.reset();
    ScriptedServer forger("127.0.1.23", [](const Datagram& request) {
        Datagram reply = *TenSecondsAhead(request);
        PutStamp(reply, 24, clockStamp);
        PutStamp(reply, 32, clockStamp.AddSeconds(365 * 86400.0));
        PutStamp(reply, 40, clockStamp.AddSeconds(365 * 86400.0));
        return reply;
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 13\n",
                  Synchronise(L"127.0.1.23"));
    }
    EXPECT_EQ(20u, forger.Requests().size());
    EXPECT_EQ(0, Fake().clockCalls);
}

// 2036-02-07 06:28 UTC, a Thursday, at the given second and millisecond: era 0 ends at 16.000.
sys::SystemTime AtRollover(std::uint16_t second, std::uint16_t ms) {
    return sys::SystemTime{2036, 2, 4, 7, 6, 28, second, ms};
}

TEST_F(SynchroniseClockTest, AnExchangeAcrossTheEraRolloverMeasuresTheTrueOffset) {
    const struct {
        const char* name;
        sys::SystemTime sent, arrived; // our clock's readings
        double ahead;                  // the server's clock ahead of ours
    } cases[] = {
        {"request in flight across it", AtRollover(15, 800), AtRollover(16, 400), 0.0},
        {"reply in flight across it", AtRollover(15, 600), AtRollover(16, 200), 0.0},
        {"server after it, we before", AtRollover(13, 0), AtRollover(13, 100), 4.0},
        {"server before it, we after", AtRollover(18, 0), AtRollover(18, 100), -4.0},
        {"just before it", AtRollover(8, 0), AtRollover(8, 100), 2.0},
        {"just after it", AtRollover(30, 0), AtRollover(30, 100), 2.0},
    };
    server.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Honest: the request arrives halfway, when the server reads its own clock.
        const double flight = double(UnixMilliseconds(c.arrived) - UnixMilliseconds(c.sent)) / 2000;
        ScriptedServer honest("127.0.1.24", [&c, flight](const Datagram& request) {
            const CSNTPTimestamp there =
                CSNTPTimestamp::FromSystemTime(c.sent).AddSeconds(flight + c.ahead);
            return ServerReply(request, there, there);
        });

        Fake().Reset();
        Fake().readings = {c.sent, c.arrived};
        SNTPResponse response{};
        ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.1.24", response));
        EXPECT_NEAR(c.ahead, response.localClockOffset, 1e-6);
        EXPECT_NEAR(2 * flight, response.roundTripDelay, 1e-6);

        Fake().Reset();
        Fake().readings = {c.sent, c.arrived};
        const std::wstring text = Synchronise(L"127.0.1.24");
        ASSERT_EQ(1u, Fake().clockSets.size()) << text;
        const std::int64_t expected = UnixMilliseconds(c.arrived) + std::int64_t(c.ahead * 1000);
        EXPECT_NEAR(double(expected), double(UnixMilliseconds(Fake().clockSets[0])), 1.0);
    }
}

} // namespace

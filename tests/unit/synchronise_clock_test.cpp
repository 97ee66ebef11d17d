#include "platform/system_time_range.h"
#include "sntp/client.h"
#include "sync/status_text.h"
#include "synchronise_clock_fixture.h"
#include "wine.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

const std::string raise = "AdjustTokenPrivileges(raise)";
const std::string lower = "AdjustTokenPrivileges(lower)";

TEST_F(SynchroniseClockTest, SetsTheClockByTheOffsetWithThePrivilegeRaisedAroundIt) {
    const std::wstring text = Synchronise();
    EXPECT_TRUE(IsSuccess(text)) << text;
    EXPECT_EQ((Calls{"OpenProcessToken", "LookupPrivilegeValueW", raise, "SetSystemTime", lower,
                     "CloseHandle"}),
              Fake().calls);
    ASSERT_EQ(1u, Fake().clockSets.size());
    const SYSTEMTIME set = Fake().clockSets[0];
    EXPECT_EQ((std::tuple{2020, 2, 14, 6, 16, 26, 500}),
              (std::tuple{set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute, set.wSecond,
                          set.wMilliseconds}));
    EXPECT_FALSE(Fake().privilegeRaised);
}

TEST_F(SynchroniseClockTest, TheClockIsSetToTheNearestMillisecond) {
    const struct {
        WORD ms;
        DWORD extraTicks; // 100 ns each beyond the millisecond
        WORD setSecond, setMs;
    } cases[] = {{500, 4000, 26, 500}, {500, 6000, 26, 501}, {999, 6000, 27, 0}};
    server.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraTicks);
        SYSTEMTIME reading = clockReading;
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

TEST_F(SynchroniseClockTest, EveryWayTheClockCallCanBeDenied) {
    const struct {
        const char* name;
        std::function<void(FakePlatform&)> arrange;
        Calls calls;
        bool set;
    } cases[] = {
        {"no security tokens",
         [](FakePlatform& f) { f.openTokenError = ERROR_CALL_NOT_IMPLEMENTED; },
         {"OpenProcessToken", "SetSystemTime"},
         true},
        {"token refused",
         [](FakePlatform& f) { f.openTokenError = ERROR_ACCESS_DENIED; },
         {"OpenProcessToken"},
         false},
        {"privilege unknown",
         [](FakePlatform& f) { f.lookupFails = true; },
         {"OpenProcessToken", "LookupPrivilegeValueW", "CloseHandle"},
         false},
        {"raising fails",
         [](FakePlatform& f) { f.adjustFails = true; },
         {"OpenProcessToken", "LookupPrivilegeValueW", raise, lower, "CloseHandle"},
         false},
        {"privilege not permitted",
         [](FakePlatform& f) { f.privilegePermitted = false; },
         {"OpenProcessToken", "LookupPrivilegeValueW", raise, "SetSystemTime", lower,
          "CloseHandle"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        Fake().readings = {clockReading};
        c.arrange(Fake());
        const std::wstring text = Synchronise();
        EXPECT_EQ(c.calls, Fake().calls);
        EXPECT_EQ(c.set ? 1u : 0u, Fake().clockSets.size());
        EXPECT_FALSE(Fake().privilegeRaised);
        if (c.set)
            EXPECT_TRUE(IsSuccess(text)) << text;
        else
            EXPECT_EQ(L"Failed to set the local time, please try to run the program with "
                      L"Administrator privileges.\n",
                      text);
    }
}

TEST_F(SynchroniseClockTest, WithoutTokensTheLastErrorIsClearedBeforeTheClockCall) {
    Fake().openTokenError = ERROR_CALL_NOT_IMPLEMENTED;
    Synchronise();
    EXPECT_EQ(0u, Fake().lastErrorAtClockCall);
}

TEST_F(SynchroniseClockTest, FailedQueryReportsTheErrorAndLeavesTheClockAlone) {
    server.reset();
    if (!RunningUnderWine()) { // Wine reports the closed port as a time-out, 10060
        EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 10054\n",
                  Synchronise(L"127.0.1.21"));
        EXPECT_TRUE(Fake().calls.empty());
    }

    ScriptedServer spoofer("127.0.1.22", [](const Datagram& request) {
        Datagram reply = *TenSecondsAhead(request);
        reply[24] ^= 0x80; // not our request's transmit time
        return reply;
    });
    EXPECT_EQ(L"Failed to retreive time from NTP server, GetLastError returned 13\n",
              Synchronise(L"127.0.1.22"));
    EXPECT_TRUE(Fake().calls.empty());
}

// A server whose clock is 10 s ahead of the stand-in clock's first reading.
ScriptedServer::Script TenSecondsAheadOf(const SYSTEMTIME& reading) {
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
    const SYSTEMTIME set = Fake().clockSets[0];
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
    const SYSTEMTIME ours{2100, 1, 5, 1, 0, 0, 0, 0};
    const SYSTEMTIME theirs{2026, 12, 2, 15, 12, 0, 0, 0};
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
    const SYSTEMTIME set = Fake().clockSets[0];
    EXPECT_EQ((std::tuple{2026, 12, 15, 12, 0, 0}),
              (std::tuple{set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute, set.wSecond}));
}

std::int64_t UnixMilliseconds(const SYSTEMTIME& t) {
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
    EXPECT_TRUE(Fake().calls.empty());
}

// 2036-02-07 06:28 UTC, a Thursday, at the given second and millisecond: era 0 ends at 16.000.
SYSTEMTIME AtRollover(WORD second, WORD ms) {
    return SYSTEMTIME{2036, 2, 4, 7, 6, 28, second, ms};
}

TEST_F(SynchroniseClockTest, AnExchangeAcrossTheEraRolloverMeasuresTheTrueOffset) {
    const struct {
        const char* name;
        SYSTEMTIME sent, arrived; // our clock's readings
        double ahead;             // the server's clock ahead of ours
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

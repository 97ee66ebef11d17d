// The Windows layer's clock, privilege, random source and network start on the real system
// calls. Nothing here can move the clock: the one clock call is given a date that does not
// exist, and the tests run without CAP_SYS_TIME under Wine.
#include "platform/system.h"
#include "windows_api.h"

#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// A tick is 100 nanoseconds, so ten million make a second.
constexpr sys::Ticks ticksPerSecond = 10000000;

// Seconds since 1970 of a clock reading.
double UnixSeconds(sys::Ticks ticks) {
    // The 369 years between hold 89 leap days: 134774 days of 86400 seconds.
    constexpr double from1601To1970 = 11644473600.0;
    // A present-day reading is above 2^53, so the conversion to double rounds it to a multiple of
    // 16 ticks, far below the two seconds the tests allow.
    return double(ticks) / double(ticksPerSecond) - from1601To1970;
}

// Whether the process token holds the system-time privilege switched on.
bool ClockPrivilegeEnabled() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    // This first call has no buffer and is expected to fail: it only puts the needed byte count
    // into size.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
    ::CloseHandle(token);
    LUID clock{};
    EXPECT_TRUE(::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &clock));
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
        // A LUID is fixed only until the system restarts, so it is looked up by name above and
        // compared in both halves.
        if (p.Luid.LowPart == clock.LowPart && p.Luid.HighPart == clock.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    // A privilege the token lacks counts as off, just like one held but disabled.
    return false;
}

// AdjustTokenPrivileges also succeeds when the token lacks the privilege, so passing here does not
// prove it is on: the caller has to ask ClockPrivilegeEnabled.
void RaiseClockPrivilege() {
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(
        ::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid));
    EXPECT_TRUE(::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_TRUE(::CloseHandle(token));
}

TEST(SystemCallsTest, LoweringTheClockRightSwitchesItOff) {
    RaiseClockPrivilege();
    // Without this check the test would pass on an account that never had the privilege, with
    // nothing lowered.
    if (!ClockPrivilegeEnabled())
        GTEST_SKIP() << "this account does not hold the system-time privilege";
    sys::LowerClockRight();
    EXPECT_FALSE(ClockPrivilegeEnabled());
}

TEST(SystemCallsTest, TheClockReadsUtcInTicks) {
    const sys::Ticks first = sys::ReadClock();
    EXPECT_NEAR(double(std::time(nullptr)), UnixSeconds(first), 2.0);
    EXPECT_GE(sys::ReadClock(), first);
}

TEST(SystemCallsTest, ADateThatDoesNotExistIsRefusedAndTheRightLoweredAgain) {
    const sys::Ticks before = sys::ReadClock();
    // The third field is the weekday, so the 0 is no day of the month; the 30 after it is.
    const sys::SystemTime february30{2021, 2, 0, 30, 12, 0, 0, 0};
    EXPECT_EQ(err::invalidParameter, sys::SetClock(february30).error());
    const sys::Ticks after = sys::ReadClock();
    EXPECT_GE(after, before);
    // An unmoved clock advances only by the call's own duration, here under 20000000 ticks.
    EXPECT_LT(after - before, 2 * ticksPerSecond);
    EXPECT_NEAR(double(std::time(nullptr)), UnixSeconds(after), 2.0);
    EXPECT_FALSE(ClockPrivilegeEnabled());
}

TEST(SystemCallsTest, RandomBitsDiffer) {
    std::set<unsigned long long> seen;
    for (int i = 0; i < 16; ++i) {
        unsigned long long value = 0;
        ASSERT_TRUE(sys::FillRandom(&value, sizeof value));
        seen.insert(value);
    }
    // Sixteen 64-bit values form 120 pairs, so a chance repeat has odds of about 120 in 2^64.
    EXPECT_EQ(16u, seen.size());
}

TEST(SystemCallsTest, TheNetworkStartsAtVersion2_2) {
    // Before the start Winsock makes no socket, after it does.
    sys::Socket socket = sys::noSocket;
    // This holds only while nothing in the process has Winsock started; the WSACleanup at the end
    // undoes this test's start, so a repeated run finds the same state.
    EXPECT_EQ(err::notInitialised,
              sys::OpenUdp(sys::IPv4Address(htonl(INADDR_LOOPBACK)), 123, socket).error());
    ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    EXPECT_TRUE(sys::OpenUdp(sys::IPv4Address(htonl(INADDR_LOOPBACK)), 123, socket));
    EXPECT_NE(sys::noSocket, socket);
    sys::CloseSocket(socket);
    ::WSACleanup();
}

} // namespace

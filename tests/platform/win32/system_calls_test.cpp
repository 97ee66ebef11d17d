// The Windows binding of the clock, privilege and random calls, on the real system calls.
// Nothing here can move the clock: the one clock call made is given a date that does not
// exist, and the tests run without CAP_SYS_TIME under Wine.
#include "platform/system_calls.h"

#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Whether the process token holds the system-time privilege switched on.
bool ClockPrivilegeEnabled() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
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
        if (p.Luid.LowPart == clock.LowPart && p.Luid.HighPart == clock.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

void SetClockPrivilege(bool enabled) {
    HANDLE token = nullptr;
    ASSERT_TRUE(sys::OpenProcessToken(sys::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, enabled ? DWORD(SE_PRIVILEGE_ENABLED) : 0}}};
    ASSERT_TRUE(
        sys::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid));
    EXPECT_TRUE(sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_TRUE(sys::CloseHandle(token));
}

TEST(SystemCallsTest, LoweringTheClockPrivilegeSwitchesItOff) {
    SetClockPrivilege(true);
    if (!ClockPrivilegeEnabled())
        GTEST_SKIP() << "this account does not hold the system-time privilege";
    sys::LowerClockPrivilege();
    EXPECT_FALSE(ClockPrivilegeEnabled());
}

TEST(SystemCallsTest, TheClockReadsUtcAndRefusesADateThatDoesNotExist) {
    FILETIME now{};
    sys::GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks = std::uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    const std::int64_t unixSeconds = std::int64_t(ticks / 10000000) - 11644473600;
    EXPECT_NEAR(double(std::time(nullptr)), double(unixSeconds), 2.0);

    const SYSTEMTIME february30{2021, 2, 0, 30, 12, 0, 0, 0};
    EXPECT_FALSE(sys::SetSystemTime(&february30));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(SystemCallsTest, RandomBitsDiffer) {
    std::set<unsigned long long> seen;
    for (int i = 0; i < 16; ++i) {
        unsigned long long value = 0;
        ASSERT_TRUE(sys::FillRandom(&value, sizeof value));
        seen.insert(value);
    }
    EXPECT_EQ(16u, seen.size());
}

} // namespace

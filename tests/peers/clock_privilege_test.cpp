#include "child_process.h"
#include "chrony_server.h"
#include "platform/system_calls.h"
#include "sntp/client.h"
#include "success_texts.h"
#include "sync/status_text.h"
#include "sync/synchronise_clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/capability.h>

namespace {

cap_flag_value_t ClockCapability(cap_flag_t set) {
    cap_t caps = ::cap_get_proc();
    cap_flag_value_t value = CAP_CLEAR;
    ::cap_get_flag(caps, CAP_SYS_TIME, set, &value);
    ::cap_free(caps);
    return value;
}

bool MayRaiseClockRight() {
    return ClockCapability(CAP_PERMITTED) == CAP_SET;
}

TEST(ClockPrivilegeTest, ProgramsStartWithTheRightLowered) {
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));
}

TEST(ClockPrivilegeTest, OnlyTheSystemTimePrivilegeIsKnown) {
    LUID luid{};
    EXPECT_TRUE(sys::LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &luid));
    EXPECT_EQ(DWORD(CAP_SYS_TIME), luid.LowPart);
    EXPECT_FALSE(sys::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &luid));
    EXPECT_EQ(ERROR_NO_SUCH_PRIVILEGE, GetLastError());
    EXPECT_FALSE(sys::LookupPrivilegeValueW(L"otherhost", L"SeSystemtimePrivilege", &luid));
}

TEST(ClockPrivilegeTest, RaisingAndLoweringTheRight) {
    if (!MayRaiseClockRight())
        GTEST_SKIP() << "CAP_SYS_TIME is not permitted to this process";
    HANDLE token = nullptr;
    ASSERT_TRUE(sys::OpenProcessToken(sys::GetCurrentProcess(),
                                      TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(
        sys::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid));
    EXPECT_TRUE(sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    EXPECT_EQ(CAP_SET, ClockCapability(CAP_EFFECTIVE));
    privileges.Privileges[0].Attributes = 0;
    EXPECT_TRUE(sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));
    EXPECT_EQ(CAP_SET, ClockCapability(CAP_PERMITTED));
    EXPECT_TRUE(sys::CloseHandle(token));

    // A token opened only for queries may not adjust.
    ASSERT_TRUE(sys::OpenProcessToken(sys::GetCurrentProcess(), TOKEN_QUERY, &token));
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    EXPECT_FALSE(sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));
    sys::CloseHandle(token);
}

TEST(ClockPrivilegeTest, ClockCallRefusesRecordsOutOfRange) {
    const SYSTEMTIME february30{2024, 2, 0, 30, 12, 0, 0, 0};
    EXPECT_FALSE(sys::SetSystemTime(&february30));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

// Without CAP_SYS_TIME: raising it is accepted but not granted, and the clock cannot be set.
TEST(ClockPrivilegeTest, WithoutTheRightNothingMovesTheClock) {
    ChronyServer chrony("127.0.2.3");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const int result = RunWithoutClockRight([] {
        HANDLE token = nullptr;
        TOKEN_PRIVILEGES privileges{1, {{{CAP_SYS_TIME, 0}, SE_PRIVILEGE_ENABLED}}};
        if (!sys::OpenProcessToken(sys::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token) ||
            !sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) ||
            GetLastError() != ERROR_NOT_ALL_ASSIGNED)
            return 1;
        sys::CloseHandle(token);

        const SYSTEMTIME now = CSNTPTimestamp::Now().ToSystemTimeForClock();
        if (sys::SetSystemTime(&now) || GetLastError() != ERROR_PRIVILEGE_NOT_HELD)
            return 2;

        winsock::WSADATA data;
        winsock::WSAStartup(MAKEWORD(2, 2), &data);
        if (SynchroniseClock(L"127.0.2.3") != SetFailureText())
            return 3;
        return 0;
    });
    EXPECT_EQ(0, result);
}

// The one test that sets the machine's clock: only against the local chrony serving this
// machine's own time, and only when it is already within 50 ms.
TEST(ClockPrivilegeTest, SynchronisesTheClockForReal) {
    if (!MayRaiseClockRight())
        GTEST_SKIP() << "CAP_SYS_TIME is not permitted to this process";
    winsock::WSADATA data;
    ASSERT_EQ(0, winsock::WSAStartup(MAKEWORD(2, 2), &data));
    ChronyServer chrony("127.0.0.1");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();

    SNTPResponse before{};
    ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.0.1", before)) << GetLastError();
    ASSERT_LT(std::fabs(before.localClockOffset), 0.05) << "not setting the clock";

    const std::time_t start = std::time(nullptr);
    const std::wstring text = SynchroniseClock(L"127.0.0.1");
    const std::time_t end = std::time(nullptr);
    const std::vector<std::wstring> expected = SuccessTextsBetween(start, end);
    EXPECT_NE(expected.end(), std::find(expected.begin(), expected.end(), text)) << text;
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));

    SNTPResponse after{};
    ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.0.1", after)) << GetLastError();
    EXPECT_LT(std::fabs(after.localClockOffset), 0.002);
}

} // namespace

#include "child_process.h"
#include "chrony_server.h"
#include "platform/system.h"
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

TEST(ClockPrivilegeTest, ClockCallRefusesRecordsOutOfRange) {
    const sys::SystemTime february30{2024, 2, 0, 30, 12, 0, 0, 0};
    EXPECT_EQ(err::invalidParameter, sys::SetClock(february30).error());
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));
}

// Without CAP_SYS_TIME the clock cannot be set, and a synchronisation says so.
TEST(ClockPrivilegeTest, WithoutTheRightNothingMovesTheClock) {
    ChronyServer chrony("127.0.2.3");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const int result = RunWithoutClockRight([] {
        const sys::SystemTime now = CSNTPTimestamp::Now().ToSystemTimeForClock();
        if (sys::SetClock(now).error() != err::privilegeNotHeld)
            return 2;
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
    ChronyServer chrony("127.0.0.1");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();

    SNTPResponse before{};
    const sys::Result queried = CSNTPClient().QueryServer(L"127.0.0.1", before);
    ASSERT_TRUE(queried) << queried.error();
    ASSERT_LT(std::fabs(before.localClockOffset), 0.05) << "not setting the clock";

    const std::time_t start = std::time(nullptr);
    const std::wstring text = SynchroniseClock(L"127.0.0.1");
    const std::time_t end = std::time(nullptr);
    const std::vector<std::wstring> expected = SuccessTextsBetween(start, end);
    EXPECT_NE(expected.end(), std::find(expected.begin(), expected.end(), text)) << text;
    EXPECT_EQ(CAP_CLEAR, ClockCapability(CAP_EFFECTIVE));

    SNTPResponse after{};
    const sys::Result requeried = CSNTPClient().QueryServer(L"127.0.0.1", after);
    ASSERT_TRUE(requeried) << requeried.error();
    EXPECT_EQ(CAP_SET, ClockCapability(CAP_PERMITTED));
    EXPECT_LT(std::fabs(after.localClockOffset), 0.002);
}

} // namespace

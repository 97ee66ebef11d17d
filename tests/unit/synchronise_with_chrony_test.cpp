#include "chrony_server.h"
#include "platform/calendar.h"
#include "synchronise_clock_fixture.h"

#include <gtest/gtest.h>

namespace {

std::int64_t UnixMilliseconds(const sys::SystemTime& t) {
    return SecondsSinceUnixEpoch(t) * 1000 + t.wMilliseconds;
}

std::int64_t RealUnixMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TEST_F(SynchroniseClockTest, TheClockCallCarriesTheOffsetMeasuredFromChrony) {
    Fake().Reset(); // the real clock, read only: the clock call is the stand-in's
    ChronyServer chrony("127.0.2.6", "+7.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const std::int64_t before = RealUnixMilliseconds();
    const std::wstring text = Synchronise(L"127.0.2.6");
    const std::int64_t after = RealUnixMilliseconds();
    EXPECT_TRUE(IsSuccess(text)) << text;
    ASSERT_EQ(1u, Fake().clockSets.size());
    const std::int64_t set = UnixMilliseconds(Fake().clockSets[0]);
    EXPECT_GE(set, before + 7250 - 2);
    EXPECT_LE(set, after + 7250 + 2);
}

} // namespace

#include "fake_platform.h"
#include "sntp/timestamp.h"

#include <gtest/gtest.h>

namespace {

struct Instant {
    sys::SystemTime time;
    std::uint32_t seconds;
    std::uint32_t fraction;
};

// {year, month, day of week, day, hour, minute, second, milliseconds}
const Instant instants[] = {
    {{1900, 1, 1, 1, 0, 0, 0, 0}, 0, 0},
    {{2000, 1, 6, 1, 0, 0, 0, 0}, 3155673600u, 0},
    {{2000, 2, 2, 29, 12, 0, 0, 0}, 3160814400u, 0},
    {{2000, 3, 3, 1, 0, 0, 0, 0}, 3160857600u, 0},
    {{2020, 2, 5, 14, 6, 16, 16, 500}, 3790649776u, 2147483648u},
    {{2024, 2, 4, 29, 23, 59, 59, 999}, 3918239999u, 4290672329u},
    {{2036, 2, 4, 7, 6, 28, 15, 999}, 4294967295u, 4290672329u},
    {{1968, 1, 6, 20, 3, 14, 7, 0}, 2147483647u, 0},
};

void ExpectSameTime(const sys::SystemTime& expected, const sys::SystemTime& actual) {
    EXPECT_EQ(expected.wYear, actual.wYear);
    EXPECT_EQ(expected.wMonth, actual.wMonth);
    EXPECT_EQ(expected.wDayOfWeek, actual.wDayOfWeek);
    EXPECT_EQ(expected.wDay, actual.wDay);
    EXPECT_EQ(expected.wHour, actual.wHour);
    EXPECT_EQ(expected.wMinute, actual.wMinute);
    EXPECT_EQ(expected.wSecond, actual.wSecond);
    EXPECT_EQ(expected.wMilliseconds, actual.wMilliseconds);
}

CSNTPTimestamp NowAt(const sys::SystemTime& time) {
    Fake().Reset();
    Fake().readings = {time};
    return CSNTPTimestamp::Now();
}

class TimestampTest : public testing::Test {
protected:
    void TearDown() override { Fake().Reset(); }
};

TEST_F(TimestampTest, CalendarInstantsConvertBothWays) {
    for (const Instant& i : instants) {
        SCOPED_TRACE(i.seconds);
        const CSNTPTimestamp now = NowAt(i.time);
        EXPECT_EQ(i.seconds, now.Seconds());
        EXPECT_EQ(i.fraction, now.Fraction());
        ExpectSameTime(i.time, CSNTPTimestamp(i.seconds, i.fraction).ToSystemTime());
    }
}

TEST_F(TimestampTest, EraZeroWrapsAfter2036AndSecondsAreUnsigned) {
    EXPECT_EQ(0u, NowAt({2036, 2, 4, 7, 6, 28, 16, 0}).Seconds());
    EXPECT_EQ(4u, NowAt({2036, 2, 4, 7, 6, 28, 20, 0}).Seconds());
    ExpectSameTime({1968, 1, 6, 20, 3, 14, 8, 0}, CSNTPTimestamp(2147483648u, 0).ToSystemTime());
}

TEST_F(TimestampTest, EveryMillisecondSurvivesTheRoundTrip) {
    for (std::uint16_t ms = 0; ms < 1000; ++ms) {
        const CSNTPTimestamp now = NowAt({2020, 2, 5, 14, 6, 16, 16, ms});
        ASSERT_EQ(ms, now.ToSystemTime().wMilliseconds);
    }
    EXPECT_EQ(4294967u, NowAt({2020, 2, 5, 14, 6, 16, 16, 1}).Fraction());
    EXPECT_EQ(8589935u, NowAt({2020, 2, 5, 14, 6, 16, 16, 2}).Fraction());
}

TEST_F(TimestampTest, FractionsRoundToMillisecondsAndTheTopOnesCarry) {
    EXPECT_EQ(500, CSNTPTimestamp(10, 2147483648u).ToSystemTime().wMilliseconds);
    EXPECT_EQ(999, CSNTPTimestamp(10, 4292819811u).ToSystemTime().wMilliseconds);
    // Fractions that round to 1000 ms become the next whole second.
    ExpectSameTime({1900, 1, 1, 1, 0, 0, 11, 0}, CSNTPTimestamp(10, 4292819812u).ToSystemTime());
    ExpectSameTime({1900, 1, 1, 1, 0, 0, 11, 0}, CSNTPTimestamp(10, 4294967295u).ToSystemTime());
    ExpectSameTime({2036, 2, 4, 7, 6, 28, 16, 0},
                   CSNTPTimestamp(4294967295u, 4294967295u).ToSystemTimeForClock());
}

TEST_F(TimestampTest, ClockRecordReadsLowCountsAsTheNextEra) {
    const struct {
        std::uint32_t seconds;
        sys::SystemTime expected;
    } cases[] = {
        {0, {2036, 2, 4, 7, 6, 28, 16, 0}},
        {10, {2036, 2, 4, 7, 6, 28, 26, 0}},
        {2147483647u, {2104, 2, 2, 26, 9, 42, 23, 0}},
        {2147483648u, {1968, 1, 6, 20, 3, 14, 8, 0}},
        {3790649776u, {2020, 2, 5, 14, 6, 16, 16, 0}},
        {4294967295u, {2036, 2, 4, 7, 6, 28, 15, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        ExpectSameTime(c.expected, CSNTPTimestamp(c.seconds, 0).ToSystemTimeForClock());
    }
    // The plain conversion keeps reading every count as era 0.
    ExpectSameTime({1900, 1, 1, 1, 0, 0, 10, 0}, CSNTPTimestamp(10, 0).ToSystemTime());
}

TEST_F(TimestampTest, Difference) {
    const struct {
        CSNTPTimestamp a, b;
        double expected;
    } cases[] = {
        {{5, 0}, {5, 0}, 0.0},
        {{5, 0}, {4, 0}, 1.0},
        {{4, 0}, {5, 0}, -1.0},
        {{0, 4294967295u}, {0, 0}, 1.0},
        {{5, 2147483648u}, {5, 0}, 0.5000000001164153},
        {{5, 0}, {5, 2147483648u}, -0.5000000001164153},
        {{5, 0}, {4294967295u, 0}, 6.0},  // across the era's end: a few seconds, not 2^32
        {{4294967295u, 0}, {5, 0}, -6.0}, // and back
        {{0, 0}, {4294967295u, 4294967295u}, 1 / 4294967295.0},
        {{0x7FFFFFFFu, 0}, {0, 0}, 2147483647.0},  // the farthest that reads forward
        {{0x80000000u, 0}, {0, 0}, -2147483648.0}, // half an era: read as behind
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, CSNTPTimestamp::Difference(c.a, c.b))
            << c.a.Value() << " - " << c.b.Value();
}

TEST_F(TimestampTest, AddSeconds) {
    const struct {
        CSNTPTimestamp start;
        double x;
        CSNTPTimestamp expected;
    } cases[] = {
        {{10, 0}, 0.5, {10, 2147483647u}},
        {{10, 0}, -0.5, {9, 2147483649u}},
        {{10, 0}, 1.25, {11, 1073741823u}},
        {{10, 0}, -1.25, {8, 3221225473u}},
        {{10, 0}, 0.0, {10, 0}},
        {{10, 4294967295u}, 0.5, {11, 2147483646u}},
        {{0, 0}, -0.5, {4294967295u, 2147483649u}},
        {{10, 0}, 4294967296.0, {10, 0}},
        {{4294967295u, 0}, 2.0, {1, 0}},
        {{10, 0}, 1e20, {1661992970u, 0}}, // whole seconds modulo 2^32, exactly
        {{1661992970u, 0}, -1e20, {10, 0}},
        {{10, 0}, 1e19, {2313682954u, 0}},
    };
    for (const auto& c : cases) {
        const CSNTPTimestamp moved = c.start.AddSeconds(c.x);
        EXPECT_EQ(c.expected.Seconds(), moved.Seconds()) << c.x;
        EXPECT_EQ(c.expected.Fraction(), moved.Fraction()) << c.x;
    }
}

} // namespace

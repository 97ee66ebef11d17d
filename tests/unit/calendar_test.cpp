#include "platform/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(CalendarTest, RangeOfTheClockCall) {
    const struct {
        sys::SystemTime time;
        bool valid;
    } cases[] = {
        {{2024, 2, 0, 29, 23, 59, 59, 999}, true},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false},
        {{2100, 2, 0, 29, 0, 0, 0, 0}, false},
        {{2000, 2, 0, 29, 0, 0, 0, 0}, true},
        {{2024, 4, 0, 31, 0, 0, 0, 0}, false},
        {{2024, 13, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 0, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 1, 24, 0, 0, 0}, false},
        {{2024, 1, 0, 1, 0, 60, 0, 0}, false},
        {{2024, 1, 0, 1, 0, 0, 60, 0}, false},
        {{2024, 1, 0, 1, 0, 0, 0, 1000}, false},
        {{1600, 12, 0, 31, 0, 0, 0, 0}, false},
        {{2024, 1, 6, 1, 0, 0, 0, 0}, true}, // the day of week is not checked
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, sys::IsValidSystemTime(c.time))
            << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;

    EXPECT_EQ(0, sys::SecondsSinceUnixEpoch({1970, 1, 4, 1, 0, 0, 0, 0}));
    EXPECT_EQ(951782400, sys::SecondsSinceUnixEpoch({2000, 2, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(2085978496, sys::SecondsSinceUnixEpoch({2036, 2, 4, 7, 6, 28, 16, 0}));
    EXPECT_EQ(4294967296LL, sys::SecondsSinceUnixEpoch({2106, 2, 0, 7, 6, 28, 16, 0}));
}

} // namespace

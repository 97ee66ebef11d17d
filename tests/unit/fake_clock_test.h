// A fixture for tests on the stand-in clock: it reads 2020-02-14 06:16:16.500 UTC until a test
// says otherwise, and the socket library is started.
#pragma once

#include "fake_platform.h"
#include "sntp/timestamp.h"

#include <gtest/gtest.h>

inline const sys::SystemTime clockReading{2020, 2, 5, 14, 6, 16, 16, 500};
inline const CSNTPTimestamp clockStamp(3790649776u, 2147483648u);

class FakeClockTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
        Fake().Reset();
        Fake().readings = {clockReading};
    }
    void TearDown() override { Fake().Reset(); }
};

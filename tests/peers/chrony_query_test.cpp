#include "chrony_server.h"
#include "sntp/client.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class ChronyQueryTest : public testing::Test {
protected:
    void SetUp() override {
        winsock::WSADATA data;
        ASSERT_EQ(0, winsock::WSAStartup(MAKEWORD(2, 2), &data));
    }
};

TEST_F(ChronyQueryTest, AnswersLikeAServerWithOurClock) {
    ChronyServer chrony("127.0.2.1");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    SNTPResponse response{};
    ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.2.1", response)) << GetLastError();
    EXPECT_EQ(8, response.stratum);
    EXPECT_EQ(0, response.leapIndicator);
    // Our clock reads whole milliseconds: offset and delay are good to about one.
    EXPECT_LT(std::fabs(response.localClockOffset), 0.002);
    EXPECT_LT(std::fabs(response.roundTripDelay), 0.005);
    EXPECT_GE(CSNTPTimestamp::Difference(response.transmitTime, response.receiveTime), 0.0);
}

TEST_F(ChronyQueryTest, MeasuresTheOffsetOfAShiftedServer) {
    const struct {
        const char* shift;
        double seconds;
    } cases[] = {{"+7.25s", 7.25}, {"-1234.5s", -1234.5}, {"+86400s", 86400.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        ChronyServer chrony("127.0.2.2", c.shift);
        ASSERT_TRUE(chrony.Ready()) << chrony.Log();
        SNTPResponse response{};
        ASSERT_TRUE(CSNTPClient().QueryServer(L"127.0.2.2", response)) << GetLastError();
        EXPECT_NEAR(c.seconds, response.localClockOffset, 0.002);
    }
}

} // namespace

#include "chrony_server.h"
#include "done.h"
#include "scripted_server.h"
#include "sntp/client.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A server on this machine's clock can be no further from it than half the round trip: the
// request arrives after it left, the reply after it was sent. So the delay is never negative,
// and the offset's error is at most half the delay, plus what the stamps' rounding adds.
void ExpectWithinHalfTheDelay(const SNTPResponse& r, double serverAhead, double rounding) {
    EXPECT_GE(r.roundTripDelay, 0.0);
    EXPECT_LE(std::fabs(r.localClockOffset - serverAhead), r.roundTripDelay / 2 + rounding)
        << "offset " << r.localClockOffset << " s, delay " << r.roundTripDelay << " s";
}

// The request's arrival and the reply's departure by this machine's clock, hold seconds apart.
ScriptedServer::Script AnswerAfter(double hold) {
    return [hold](const Datagram& request) {
        const CSNTPTimestamp received = CSNTPTimestamp::Now();
        while (CSNTPTimestamp::Difference(CSNTPTimestamp::Now(), received) < hold) {
        }
        return std::optional<Datagram>(ServerReply(request, received, received.AddSeconds(hold)));
    };
}

TEST(ExchangeTest, TheDelayIsNeverNegativeAndTheOffsetWithinHalfOfIt) {
    ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    for (const double hold : {0.0, 0.000001, 0.01}) {
        SCOPED_TRACE(hold);
        ScriptedServer server("127.0.2.3", AnswerAfter(hold));
        for (int i = 0; i < 50; ++i) {
            SNTPResponse response{};
            ASSERT_TRUE(Done(CSNTPClient().QueryServer(L"127.0.2.3", response)));
            // T3 is written as T2 plus the hold: within a fraction of the instant.
            ExpectWithinHalfTheDelay(response, 0.0, 1e-9);
        }
    }
}

class ChronyQueryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork()); }
};

TEST_F(ChronyQueryTest, AnswersLikeAServerWithOurClock) {
    ChronyServer chrony("127.0.2.1");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    SNTPResponse response{};
    ASSERT_TRUE(Done(CSNTPClient().QueryServer(L"127.0.2.1", response)));
    EXPECT_EQ(8, response.stratum);
    EXPECT_EQ(0, response.leapIndicator);
    EXPECT_GE(CSNTPTimestamp::Difference(response.transmitTime, response.receiveTime), 0.0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(Done(CSNTPClient().QueryServer(L"127.0.2.1", response)));
        // chronyd's stamps carry random bits below its clock's precision, a few tens of ns.
        ExpectWithinHalfTheDelay(response, 0.0, 1e-6);
    }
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
        ASSERT_TRUE(Done(CSNTPClient().QueryServer(L"127.0.2.2", response)));
        // libfaketime shifts chronyd's clock to the microsecond.
        ExpectWithinHalfTheDelay(response, c.seconds, 2e-6);
    }
}

} // namespace

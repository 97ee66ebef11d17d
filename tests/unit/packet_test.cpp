#include "sntp/client.h"
#include "sntp/packet.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const CSNTPTimestamp sent(3790649776u, 2147483648u);

SNTPReplyBuffer GoodReply() {
    SNTPReplyBuffer reply{};
    reply[0] = 0x1C; // leap 0, version 3, mode 4
    reply[1] = 2;
    const std::uint8_t originate[] = {0xE1, 0xF0, 0xB9, 0xB0, 0x80, 0, 0, 0};
    std::copy(std::begin(originate), std::end(originate), reply.begin() + 24);
    reply[32] = 0xE1; // receive seconds
    reply[40] = 0xE1; // transmit seconds
    return reply;
}

TEST(PacketTest, RequestCarriesTheCookieInItsTransmitField) {
    const SNTPRequest request = BuildRequest(CSNTPTimestamp(0xE1F0B9B080000001u));
    SNTPRequest expected{};
    expected[0] = 0x1B;
    const std::uint8_t transmit[] = {0xE1, 0xF0, 0xB9, 0xB0, 0x80, 0x00, 0x00, 0x01};
    std::copy(std::begin(transmit), std::end(transmit), expected.begin() + 40);
    EXPECT_EQ(expected, request);
}

TEST(PacketTest, ReplyChecks) {
    const struct {
        const char* name;
        std::size_t byte;
        std::uint8_t value;
        std::size_t received;
        bool valid;
    } cases[] = {
        {"valid header", 0, 0x1C, 48, true},
        {"valid with digest", 0, 0x1C, 68, true},
        {"any version", 0, 0x24, 48, true},
        {"leap second pending", 0, 0x5C, 48, true},
        {"short", 0, 0x1C, 47, false},
        {"nothing", 0, 0x1C, 0, false},
        {"client mode", 0, 0x1B, 48, false},
        {"broadcast mode", 0, 0x1D, 48, false},
        {"symmetric mode", 0, 0x19, 48, false},
        {"unsynchronised", 0, 0xDC, 48, false},
        {"stratum 0 (kiss o' death)", 1, 0, 48, false},
        {"stratum 1", 1, 1, 48, true},
        {"stratum 15", 1, 15, 48, true},
        {"stratum 16", 1, 16, 48, false},
        {"zero transmit", 40, 0, 48, false},
        {"zero receive", 32, 0, 48, false},
        {"transmit a second before receive", 35, 1, 48, false},
        {"transmit a fraction before receive", 39, 1, 48, false},
        {"transmit a fraction after receive", 47, 1, 48, true},
        {"originate mismatch", 31, 1, 48, false},
    };
    for (const auto& c : cases) {
        SNTPReplyBuffer reply = GoodReply();
        reply[c.byte] = c.value;
        EXPECT_EQ(c.valid, IsValidReply(reply, c.received, sent)) << c.name;
    }
}

// Only a kiss that answers the request counts: anyone could send one that does not.
TEST(PacketTest, TheKissCodeOfAKissOfDeathThatAnswersTheRequest) {
    const struct {
        const char* name;
        const char* code;
        std::size_t byte;
        std::uint8_t value;
        std::size_t received;
        KissCode kiss;
    } cases[] = {
        {"DENY", "DENY", 1, 0, 48, KissCode::deny},
        {"RSTR", "RSTR", 1, 0, 48, KissCode::restrict},
        {"RATE", "RATE", 1, 0, 48, KissCode::rate},
        {"RATE, unsynchronised", "RATE", 0, 0xDC, 48, KissCode::rate},
        {"another code", "INIT", 1, 0, 48, KissCode::none},
        {"lower case", "deny", 1, 0, 48, KissCode::none},
        {"stratum 1", "DENY", 1, 1, 48, KissCode::none},
        {"short", "DENY", 1, 0, 47, KissCode::none},
        {"client mode", "DENY", 0, 0x1B, 48, KissCode::none},
        {"originate mismatch", "DENY", 31, 1, 48, KissCode::none},
    };
    for (const auto& c : cases) {
        SNTPReplyBuffer reply = GoodReply();
        reply[1] = 0;
        std::copy_n(c.code, 4, reply.begin() + 12);
        reply[c.byte] = c.value;
        EXPECT_EQ(c.kiss, KissOf(reply, c.received, sent)) << c.name;
    }
    EXPECT_EQ(KissCode::none, KissOf(GoodReply(), 48, sent));
}

TEST(PacketTest, AllZeroReplyIsRefused) {
    EXPECT_FALSE(IsValidReply(SNTPReplyBuffer{}, 48, CSNTPTimestamp(0)));
}

TEST(PacketTest, OffsetAndDelayFromTheFourTimestamps) {
    SNTPResponse r{};
    r.originateTime = CSNTPTimestamp(100, 0);
    r.receiveTime = CSNTPTimestamp(101, 0);
    r.transmitTime = CSNTPTimestamp(101, 0x80000000u);
    r.destinationTime = CSNTPTimestamp(100, 0x80000000u);
    ComputeOffsetAndDelay(r);
    EXPECT_DOUBLE_EQ(1.0, r.localClockOffset);
    EXPECT_DOUBLE_EQ(0.0, r.roundTripDelay);

    // The server's clock behind ours, with 20 ms spent on the way.
    r.originateTime = CSNTPTimestamp(1000, 0);
    r.receiveTime = CSNTPTimestamp(998, 0).AddSeconds(0.01);
    r.transmitTime = CSNTPTimestamp(998, 0).AddSeconds(0.01);
    r.destinationTime = CSNTPTimestamp(1000, 0).AddSeconds(0.02);
    ComputeOffsetAndDelay(r);
    EXPECT_NEAR(-2.0, r.localClockOffset, 1e-9);
    EXPECT_NEAR(0.02, r.roundTripDelay, 1e-9);
}

} // namespace

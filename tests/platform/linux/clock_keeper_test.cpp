// The clock keeper's side of its socket, with a stand-in for moving the clock: what reaches it,
// and what is refused before it; then the keeper's own move, from the clock's stand-in.
#include "clock_keeper.h"
#include "fake_platform.h"
#include "platform/calendar.h"
#include "sync/clock_move.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What the keeper's loop was given to move the clock by, and the answer it gets: the keeper's
// thread and the test's share them.
std::mutex mutex;
std::vector<double> moves;
sys::Error moveAnswer = err::none;

sys::Result RecordMove(double offset) {
    const std::lock_guard lock(mutex);
    moves.push_back(offset);
    return moveAnswer;
}

class ClockKeeperTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends));
        const std::lock_guard lock(mutex);
        moves.clear();
        moveAnswer = err::none;
        Fake().Reset();
    }
    void Serve(sys::MoveBy move) {
        keeper = std::thread([this, move] { ServeClockRequests(ends[0], move); });
    }
    void TearDown() override {
        ::close(ends[1]); // the partner ends: so does the keeper's loop
        if (keeper.joinable())
            keeper.join();
        ::close(ends[0]);
    }
    // Sends raw bytes as one request and reads the answer.
    sys::Error Raw(const void* bytes, std::size_t size) {
        EXPECT_EQ(ssize_t(size), ::send(ends[1], bytes, size, 0));
        sys::Error error = 0xFFFFFFFF;
        EXPECT_EQ(ssize_t(sizeof error), ::recv(ends[1], &error, sizeof error, 0));
        return error;
    }
    sys::Error Ask(double offset) {
        sys::Error answer = 0xFFFFFFFF;
        EXPECT_TRUE(AskKeeper(ends[1], offset, answer));
        return answer;
    }
    static std::vector<double> Moves() {
        const std::lock_guard lock(mutex);
        return moves;
    }

    int ends[2] = {-1, -1};
    std::thread keeper;
};

TEST_F(ClockKeeperTest, TheOffsetReachesTheMoveUnchangedAndItsAnswerComesBack) {
    Serve(RecordMove);
    EXPECT_EQ(err::none, Ask(-1234.000001));
    {
        const std::lock_guard lock(mutex);
        moveAnswer = err::privilegeNotHeld; // a keeper without the right says so
    }
    EXPECT_EQ(err::privilegeNotHeld, Ask(0.5));
    EXPECT_EQ((std::vector<double>{-1234.000001, 0.5}), Moves());
}

TEST_F(ClockKeeperTest, ARecordOfAnotherSizeIsRefusedUnseenAndTheKeeperKeepsServing) {
    Serve(RecordMove);
    const double offset = 2.5;
    unsigned char longer[sizeof offset + 1] = {};
    const struct {
        const char* what;
        const void* bytes;
        std::size_t size;
    } cases[] = {
        {"empty", &offset, 0},       {"short", &offset, sizeof offset - 1},
        {"one byte", &offset, 1},    {"longer", longer, sizeof longer},
        {"empty again", &offset, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(err::invalidParameter, Raw(c.bytes, c.size)) << c.what;
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(err::none, Ask(offset));
    EXPECT_EQ(std::vector<double>{offset}, Moves());
}

TEST_F(ClockKeeperTest, AKeeperThatHasGoneCannotBeAsked) {
    ::shutdown(ends[0], SHUT_RDWR);
    sys::Error answer = 0xFFFFFFFF;
    EXPECT_FALSE(AskKeeper(ends[1], 1.0, answer));
    EXPECT_EQ(0xFFFFFFFFu, answer);
}

// The keeper's own move: the target from the keeper's reading of its clock, here the clock's
// stand-in (the real time, set nowhere); an offset that no exchange measures never reaches the
// clock call.
TEST_F(ClockKeeperTest, TheKeeperMovesItsOwnReadingAndRefusesAnOffsetNoExchangeMeasures) {
    Serve(SetClockFromOffset);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double unmeasurable : {nan, infinity, -infinity, 8589934592.0, -8589934592.0})
        EXPECT_EQ(err::invalidParameter, Ask(unmeasurable)) << unmeasurable;
    EXPECT_EQ(0, Fake().clockCalls);

    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(err::none, Ask(86400.25));
    const auto after = std::chrono::system_clock::now();
    ::shutdown(ends[1], SHUT_WR); // the keeper ends, and its writes to the stand-in are seen
    keeper.join();
    ASSERT_EQ(1u, Fake().clockSets.size());
    const auto ms = [](std::chrono::system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    };
    const std::int64_t set = (sys::SecondsSinceUnixEpoch(Fake().clockSets[0]) * 1000) +
                             Fake().clockSets[0].wMilliseconds;
    EXPECT_GE(set, ms(before) + 86400250 - 1); // rounded to the millisecond
    EXPECT_LE(set, ms(after) + 86400250 + 1);
}

} // namespace

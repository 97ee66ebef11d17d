// The clock keeper's side of its socket, with a stand-in for the clock call: what reaches the
// call, and what is refused before it.
#include "clock_keeper.h"

#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class ClockKeeperTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends));
        keeper = std::thread([this] {
            ServeClockRequests(ends[0], [this](const sys::SystemTime& utc) {
                const std::lock_guard lock(mutex);
                calls.push_back(utc);
                return sys::Result(answer);
            });
        });
    }
    void TearDown() override {
        ::close(ends[1]); // the partner ends: so does the keeper's loop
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

    int ends[2] = {-1, -1};
    std::thread keeper;
    // The calls' records, and the stand-in's answer: the keeper's thread and the test's share them.
    std::vector<sys::SystemTime> Calls() {
        const std::lock_guard lock(mutex);
        return calls;
    }
    void Answer(sys::Error error) {
        const std::lock_guard lock(mutex);
        answer = error;
    }

    std::mutex mutex;
    std::vector<sys::SystemTime> calls;
    sys::Error answer = err::none;
};

TEST_F(ClockKeeperTest, TheTargetReachesTheClockCallUnchanged) {
    const sys::SystemTime target{2031, 7, 2, 15, 23, 59, 58, 999};
    EXPECT_TRUE(AskKeeper(ends[1], target));
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ(0, std::memcmp(&target, &Calls()[0], sizeof target));

    Answer(err::privilegeNotHeld); // a keeper without the right says so
    EXPECT_EQ(err::privilegeNotHeld, AskKeeper(ends[1], target).error());
    EXPECT_EQ(2u, Calls().size());
}

TEST_F(ClockKeeperTest, AMalformedOrShortRequestIsRefusedWithoutAClockCall) {
    const sys::SystemTime valid{2031, 7, 2, 15, 23, 59, 58, 999};
    const sys::SystemTime february30{2031, 2, 0, 30, 12, 0, 0, 0};
    unsigned char longer[sizeof valid + 1] = {};
    std::memcpy(longer, &valid, sizeof valid);
    const struct {
        const char* what;
        const void* bytes;
        std::size_t size;
    } cases[] = {
        {"short", &valid, sizeof valid - 1},
        {"one byte", &valid, 1},
        {"longer", longer, sizeof longer},
        {"a day that does not exist", &february30, sizeof february30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(err::invalidParameter, Raw(c.bytes, c.size)) << c.what;
    EXPECT_TRUE(Calls().empty());
    // The keeper still serves a good request after them.
    EXPECT_TRUE(AskKeeper(ends[1], valid));
    EXPECT_EQ(1u, Calls().size());
}

TEST_F(ClockKeeperTest, AKeeperThatHasGoneSetsNothing) {
    ::shutdown(ends[0], SHUT_RDWR);
    EXPECT_EQ(err::privilegeNotHeld, AskKeeper(ends[1], {2031, 7, 2, 15, 0, 0, 0, 0}).error());
}

} // namespace

// The Linux side of the seam where it does more than pass a call on: a datagram longer than the
// buffer, the wait for a socket, and the host name in the locale's encoding.
#include "platform/system.h"

#include <chrono>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A connected pair of datagram sockets.
struct SocketPair {
    SocketPair() { ::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds); }
    ~SocketPair() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2];
};

TEST(LinuxNetworkTest, ALongerDatagramFillsTheBuffer) {
    SocketPair pair;
    ASSERT_EQ(6, ::send(pair.fds[1], "abcdef", 6, 0));
    std::uint8_t buffer[4] = {};
    std::size_t received = 0;
    sys::Ticks arrival = 0;
    ASSERT_TRUE(sys::ReceiveWithArrival(pair.fds[0], buffer, received, arrival));
    EXPECT_EQ(4u, received);
    EXPECT_EQ("abcd", std::string(buffer, buffer + 4));
    EXPECT_NE(0u, arrival);

    ASSERT_EQ(2, ::send(pair.fds[1], "xy", 2, 0));
    ASSERT_TRUE(sys::Receive(pair.fds[0], buffer, received));
    EXPECT_EQ(2u, received);
}

TEST(LinuxNetworkTest, WaitReadyWaitsForADatagram) {
    SocketPair pair;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sys::WaitReady(pair.fds[0], false, start + 50ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 5s);

    ASSERT_EQ(3, ::send(pair.fds[1], "abc", 3, 0));
    EXPECT_TRUE(sys::WaitReady(pair.fds[0], false, std::chrono::steady_clock::now() + 5s));
}

// Nothing is replaced by a look-alike: a name the locale cannot write, or an unpaired
// surrogate, never reaches the resolver.
TEST(LinuxNetworkTest, ANameTheLocaleCannotWriteIsRefused) {
    std::vector<sys::IpAddress> addresses;
    EXPECT_EQ(err::noUnicodeTranslation, sys::LookUpHost(L"h\u00f6st", addresses).error());
    EXPECT_TRUE(sys::LookUpHost(L"127.0.0.9", addresses));
    EXPECT_EQ(std::vector<sys::IpAddress>{sys::IPv4Address(0x0900007Fu)}, addresses);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    EXPECT_EQ(err::noUnicodeTranslation, sys::LookUpHost(L"a\xd800"
                                                         L"b",
                                                         addresses)
                                             .error());
    sys::IpAddress address;
    EXPECT_FALSE(sys::ReadDottedIPv4(L"h\u00f6st", address));
    std::setlocale(LC_CTYPE, "C");
}

} // namespace

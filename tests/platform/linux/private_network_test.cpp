// The IPv6 tests' private network, itself: without IPv4, a name given both families resolves to
// both through the tests' name server on ::1, IPv4 has no route, and chronyd answers on ::1.
#include "chrony_server.h"
#include "private_network.h"
#include "test_name_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int UdpConnectError(const char* address) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(123);
    ::inet_pton(AF_INET, address, &where.sin_addr);
    const int result =
        ::connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 ? 0 : errno;
    ::close(s);
    return result;
}

TEST(PrivateNetworkTest, WithoutIPv4ANameResolvesToBothFamiliesAndChronydAnswersOnIPv6Loopback) {
    std::string why;
    if (!EnterPrivateNetwork(false, why))
        GTEST_SKIP() << why;
    EXPECT_EQ(ENETUNREACH, UdpConnectError("127.0.2.5"));

    const ChronyServer chrony("::1");
    EXPECT_TRUE(chrony.Ready()) << chrony.Log();

    const TestNameServer names("::1", {{"both.nts.test", {"127.0.2.7", "::1"}}});
    ASSERT_TRUE(names.Listening());
    const ProcessResult found = names.Run({"/usr/bin/getent", "ahosts", "both.nts.test"});
    EXPECT_EQ(0, found.exitStatus) << found.err;
    EXPECT_NE(std::string::npos, found.out.find("127.0.2.7 ")) << found.out;
    EXPECT_NE(std::string::npos, found.out.find("::1 ")) << found.out;
    EXPECT_EQ(1u, names.Queries("both.nts.test"));
    EXPECT_EQ(1u, names.AaaaQueries("both.nts.test"));
}

} // namespace

#include "private_network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads errno as it stands, so call it before close or anything else that may change errno.
std::string Failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The network the process was in before its first private one, to go back to when the test
// ends; -1 while in its own.
int ownNetwork = -1;

// Does nothing for a test that entered no private network. Setting ownNetwork to -1 lets a later
// test store its own descriptor.
void BackToOwnNetwork() {
    if (ownNetwork < 0)
        return;
    ::setns(ownNetwork, CLONE_NEWNET);
    ::close(ownNetwork);
    ownNetwork = -1;
}

// After the test's own objects are gone (the servers, their threads and sockets): the next
// test of the same process starts in the network the process had.
class Returner : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { BackToOwnNetwork(); }
};

bool LoopbackUp(std::string& error) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = Failed("no socket to bring lo up with");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that IFF_UP is added to those lo already has, as SIOCSIFFLAGS
    // writes the whole set.
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (!up)
        error = Failed("lo cannot be brought up in the private network");
    ::close(s);
    return up;
}

// Whether ::1 can be bound: it comes on lo as lo comes up, unless IPv6 is off.
bool HasIPv6Loopback(std::string& error) {
    const int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = Failed("IPv6 is off in this kernel (no IPv6 socket)");
        return false;
    }
    sockaddr_in6 where{};
    where.sin6_family = AF_INET6;
    where.sin6_addr = in6addr_loopback;
    bool bound = false;
    // The address may appear a little after lo comes up: up to 100 tries, 10 ms apart, so about a
    // second before giving up.
    for (int attempt = 0; attempt < 100 && !bound; ++attempt) {
        if (attempt > 0)
            ::usleep(10000);
        bound = ::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    if (!bound) {
        error = Failed("IPv6 is off: no ::1 on lo in the private network (bind)");
        std::string disabled;
        if (std::ifstream("/proc/sys/net/ipv6/conf/lo/disable_ipv6") >> disabled)
            error += "; /proc/sys/net/ipv6/conf/lo/disable_ipv6 is " + disabled;
    }
    ::close(s);
    return bound;
}

// Takes 127.0.0.1/8 off lo (rtnetlink's RTM_DELADDR), and with it the local route of
// 127.0.0.0/8.
bool TakeIPv4OffLoopback(std::string& error) {
    const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) {
        error = Failed("no netlink socket to take 127.0.0.1 off lo with");
        return false;
    }
    // One netlink message laid out in place: header 16 bytes, ifaddrmsg 8, attribute header 4,
    // address 4, so 32 in all. The assertion below fails the build if padding ever breaks that
    // layout.
    struct {
        nlmsghdr header;
        ifaddrmsg address;
        rtattr local;
        in_addr value;
    } request{};
    static_assert(sizeof request == NLMSG_LENGTH(sizeof(ifaddrmsg)) + RTA_LENGTH(sizeof(in_addr)));
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_DELADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request.header.nlmsg_seq = 1;
    request.address.ifa_family = AF_INET;
    request.address.ifa_prefixlen = 8;
    request.address.ifa_index = ::if_nametoindex("lo");
    request.local.rta_type = IFA_LOCAL;
    request.local.rta_len = RTA_LENGTH(sizeof(in_addr));
    request.value.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // The kernel's acknowledgement: an error message whose error is 0.
    alignas(nlmsghdr) char reply[512];
    pollfd p{s, POLLIN, 0};
    ssize_t length = -1;
    if (::sendto(s, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) == ssize_t(sizeof request)) {
        // Without an answer in two seconds length stays -1, and errno is set here for the message
        // below.
        if (::poll(&p, 1, 2000) == 1)
            length = ::recv(s, reply, sizeof reply, 0);
        else
            errno = ETIMEDOUT;
    }
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    const bool acknowledged =
        length >= ssize_t(NLMSG_LENGTH(sizeof(nlmsgerr))) && header->nlmsg_type == NLMSG_ERROR;
    // The kernel reports errors as negative errno values, so the sign is turned: -EPERM becomes
    // EPERM, and 0 stays 0 for success. Any other kind of reply, or a short one, counts as EPROTO.
    const int refusal =
        acknowledged ? -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error : EPROTO;
    ::close(s);
    if (length < 0 || refusal != 0) {
        errno = length < 0 ? errno : refusal;
        error = Failed("127.0.0.1/8 cannot be taken off lo in the private network");
        return false;
    }
    return true;
}

// The error of a UDP connect to 127.0.2.5: ENETUNREACH where IPv4 has no route.
int IPv4ConnectError() {
    // Connecting a UDP socket sends no packet; it only makes the kernel look up a route, so the
    // result comes at once.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return errno;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(123);
    ::inet_pton(AF_INET, "127.0.2.5", &where.sin_addr);
    const int result =
        ::connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 ? 0 : errno;
    ::close(s);
    return result;
}

// The order matters: ::1 appears only once lo is up. The removal of IPv4 is then proved by a
// connect, where any result but ENETUNREACH, success included, is a failure.
bool Arrange(bool withIPv4, std::string& error) {
    if (!LoopbackUp(error) || !HasIPv6Loopback(error))
        return false;
    if (withIPv4)
        return true;
    if (!TakeIPv4OffLoopback(error))
        return false;
    if (const int connectError = IPv4ConnectError(); connectError != ENETUNREACH) {
        error = "IPv4 still has a route in the private network: a UDP connect to 127.0.2.5 gave " +
                std::string(connectError == 0 ? "no error" : std::strerror(connectError));
        return false;
    }
    return true;
}

} // namespace

bool EnterPrivateNetwork(bool withIPv4, std::string& error) {
    error.clear();
    // Opened before unshare, after which this path would name the new namespace. It is thread-self
    // because a namespace belongs to the thread.
    const int before = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (before < 0) {
        error =
            Failed("the test's network cannot be kept to go back to (/proc/thread-self/ns/net)");
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        error = Failed("a network of the test's own needs root (CAP_SYS_ADMIN): "
                       "unshare(CLONE_NEWNET)");
        ::close(before);
        return false;
    }
    if (!Arrange(withIPv4, error)) {
        ::setns(before, CLONE_NEWNET);
        ::close(before);
        return false;
    }
    // On a second call within one test, before is the first private network, so the descriptor
    // already in ownNetwork is the one to keep.
    if (ownNetwork >= 0) {
        ::close(before); // already private: the test ends in the network it started in
    } else {
        ownNetwork = before;
        // A static initialiser runs once per process, so the listener is added once however many
        // tests come here. The listener list owns the Returner and deletes it.
        static const bool listening = [] {
            testing::UnitTest::GetInstance()->listeners().Append(new Returner);
            return true;
        }();
        (void)listening;
    }
    return true;
}

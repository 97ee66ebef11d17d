// The Windows layer's network verbs on real Winsock, against servers of the test's own on the
// tests' loopback addresses.
#include "platform/system.h"
#include "udp_server_socket.h"
#include "windows_api.h"
#include "wine.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::uint32_t Address(const char* dotted) {
    in_addr address{};
    ::inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

sys::Deadline In(milliseconds wait) {
    return steady_clock::now() + wait;
}

// A TCP socket listening on one address and port, taking no connection unless asked.
class TcpListener {
public:
    TcpListener(const char* address, std::uint16_t port, int backlog = 4)
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = Address(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(m_socket, backlog) != 0)
            throw std::runtime_error("cannot listen on " + std::string(address));
    }
    ~TcpListener() { ::closesocket(m_socket); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

private:
    SOCKET m_socket;
};

// Each test starts the socket library and ends it, so that the next finds it as it was.
class NetworkTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork()); }
    void TearDown() override {
        sys::CloseSocket(socket);
        ::WSACleanup();
    }

    sys::Socket socket = sys::noSocket;
};

TEST_F(NetworkTest, ADatagramGoesOutWholeAndALongerOneFillsTheBuffer) {
    UdpServerSocket server("127.0.1.51");
    ASSERT_TRUE(sys::OpenUdp(sys::IPv4Address(Address("127.0.1.51")), 123, socket));
    const Datagram request(48, 0x1B);
    ASSERT_TRUE(sys::Send(socket, request));
    sockaddr_storage client{};
    EXPECT_EQ(request, server.Receive(5000, client));

    Datagram reply(100);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = std::uint8_t(i);
    const struct {
        std::size_t sent, buffer, received;
    } cases[] = {{100, 68, 68}, {20, 68, 20}, {68, 68, 68}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        server.Send(Datagram(reply.begin(), reply.begin() + long(c.sent)), client);
        ASSERT_TRUE(sys::WaitReady(socket, false, In(milliseconds(5000))));
        Datagram buffer(c.buffer);
        std::size_t received = 0;
        sys::Ticks arrival = 0;
        const sys::Ticks before = sys::ReadClock();
        ASSERT_TRUE(sys::ReceiveWithArrival(socket, buffer, received, arrival));
        const sys::Ticks after = sys::ReadClock();
        EXPECT_EQ(c.received, received);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + long(received), reply.begin()));
        EXPECT_LE(before, arrival);
        EXPECT_LE(arrival, after);
    }
}

TEST_F(NetworkTest, TheWaitForADatagramEndsAtTheDeadline) {
    UdpServerSocket silent("127.0.1.52");
    ASSERT_TRUE(sys::OpenUdp(sys::IPv4Address(Address("127.0.1.52")), 123, socket));
    const auto start = steady_clock::now();
    EXPECT_FALSE(sys::WaitReady(socket, false, start + milliseconds(300)));
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(300));
    EXPECT_LT(waited, milliseconds(3000));

    // Once the deadline has passed a datagram already there still counts.
    sockaddr_storage client{};
    ASSERT_TRUE(sys::Send(socket, Datagram(48)));
    ASSERT_TRUE(silent.Receive(5000, client));
    silent.Send(Datagram(48), client);
    ASSERT_TRUE(sys::WaitReady(socket, false, In(milliseconds(5000))));
    EXPECT_TRUE(sys::WaitReady(socket, false, start));
}

TEST_F(NetworkTest, ADatagramThatMetAClosedPortIsAResetConnection) {
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine does not report the closed port: the wait ends at its deadline";
    ASSERT_TRUE(sys::OpenUdp(sys::IPv4Address(Address("127.0.1.53")), 123, socket));
    ASSERT_TRUE(sys::Send(socket, Datagram(48)));
    ASSERT_TRUE(sys::WaitReady(socket, false, In(milliseconds(5000))));
    Datagram buffer(68);
    std::size_t received = 0;
    sys::Ticks arrival = 0;
    EXPECT_EQ(err::connectionReset,
              sys::ReceiveWithArrival(socket, buffer, received, arrival).error());
}

TEST_F(NetworkTest, ATcpConnectionIsMadeWithoutBlockingOrRefused) {
    TcpListener listener("127.0.1.54", 4460);
    ASSERT_TRUE(sys::ConnectTcp(sys::IPv4Address(Address("127.0.1.54")), 4460,
                                In(milliseconds(5000)), socket));
    EXPECT_TRUE(sys::WaitReady(socket, true, In(milliseconds(5000))));
    // Non-blocking: with nothing to read, a read says so at once.
    char byte = 0;
    EXPECT_EQ(SOCKET_ERROR, ::recv(SOCKET(socket), &byte, 1, 0));
    EXPECT_EQ(WSAEWOULDBLOCK, ::WSAGetLastError());
    BOOL noDelay = FALSE;
    int length = sizeof noDelay;
    ASSERT_EQ(0, ::getsockopt(SOCKET(socket), IPPROTO_TCP, TCP_NODELAY,
                              reinterpret_cast<char*>(&noDelay), &length));
    EXPECT_TRUE(noDelay);

    sys::Socket refused = sys::noSocket;
    EXPECT_EQ(err::connectionRefused, sys::ConnectTcp(sys::IPv4Address(Address("127.0.1.55")), 4460,
                                                      In(milliseconds(5000)), refused)
                                          .error());
    EXPECT_EQ(sys::noSocket, refused);
}

TEST_F(NetworkTest, ReadingDottedAddresses) {
    const struct {
        const wchar_t* text;
        const char* address; // nullptr: not a dotted address
    } cases[] = {
        {L"127.0.1.56", "127.0.1.56"}, {L"127.1", "127.0.0.1"}, // as inet_addr reads it
        {L"10.0.0.300", nullptr},      {L"time.example", nullptr},
        {L"255.255.255.255", nullptr}, // inet_addr's failure value
        {L"127.0.0.\x0131", nullptr},  // a letter whose low byte is the digit 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        sys::IpAddress address;
        EXPECT_EQ(c.address != nullptr, sys::ReadDottedIPv4(c.text, address));
        if (c.address != nullptr) {
            EXPECT_EQ(sys::IPv4Address(Address(c.address)), address);
        }
    }
    sys::IpAddress address;
    EXPECT_FALSE(sys::ReadDottedIPv4(std::wstring(L"127.0.0.1\0.5", 12), address));
}

TEST_F(NetworkTest, LookingUpAnAddressOrAnUntranslatableName) {
    std::vector<sys::IpAddress> addresses;
    EXPECT_TRUE(sys::LookUpHost(L"127.0.1.57", addresses));
    EXPECT_EQ(std::vector<sys::IpAddress>{sys::IPv4Address(Address("127.0.1.57"))}, addresses);
    // An unpaired surrogate has no form in any code page, UTF-8 included.
    EXPECT_EQ(err::noUnicodeTranslation, sys::LookUpHost(L"time\xD800.example", addresses).error());
}

} // namespace

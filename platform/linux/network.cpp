#include "error_number.h"
#include "platform/system.h"
#include "socket_error.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

sys::Error LastSocketError() {
    return ErrorFromErrno(errno);
}

sys::Error LastDatagramError() {
    return errno == ECONNREFUSED ? err::connectionReset : ErrorFromErrno(errno);
}

namespace {

// The name in the locale's encoding. Nothing may stand in for a character the encoding lacks,
// nor for an unpaired surrogate: a look-alike could name another host.
bool ToLocaleEncoding(const std::wstring& host, std::string& name) {
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t c : host) {
        const std::size_t n = std::wcrtomb(bytes, c, &state);
        if (n == static_cast<std::size_t>(-1))
            return false;
        name.append(bytes, n);
    }
    return true;
}

// The socket address of the address and port: sockaddr_in or sockaddr_in6.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

SocketAddress AddressOf(const sys::IpAddress& address, std::uint16_t port) {
    SocketAddress to;
    if (address.family == sys::IpAddress::Family::v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, address.bytes.data(), sizeof in6->sin6_addr);
        to.length = sizeof *in6;
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&to.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = sys::IPv4Bits(address);
        to.length = sizeof *in;
    }
    return to;
}

int FamilyOf(const sys::IpAddress& address) {
    return address.family == sys::IpAddress::Family::v6 ? AF_INET6 : AF_INET;
}

// Connects the non-blocking socket, waiting no longer than the deadline.
sys::Result Connected(int s, const sys::IpAddress& address, std::uint16_t port,
                      sys::Deadline deadline) {
    // The request is written right after the handshake's last flight: under Nagle's algorithm
    // it would wait for that flight's acknowledgement, which the server may delay.
    const int noDelay = 1;
    if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        return LastSocketError();
    const SocketAddress to = AddressOf(address, port);
    if (::connect(s, to.get(), to.length) == 0)
        return {};
    if (errno != EINPROGRESS)
        return LastSocketError();
    if (!sys::WaitReady(s, true, deadline))
        return err::timedOut;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return LastSocketError();
    return error == 0 ? sys::Result() : sys::Result(ErrorFromErrno(error));
}

int PollMs(sys::Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<long long>(left.count(), 0, INT_MAX));
}

} // namespace

namespace sys {

bool ReadDottedIPv4(const std::wstring& host, IpAddress& address) {
    std::string name;
    if (!ToLocaleEncoding(host, name))
        return false;
    const in_addr_t dotted = ::inet_addr(name.c_str());
    if (dotted == INADDR_NONE)
        return false;
    address = IPv4Address(dotted);
    return true;
}

Result LookUpHost(const std::wstring& host, std::vector<IpAddress>& addresses) {
    addresses.clear();
    if (host.empty())
        return err::invalidParameter; // as Windows refuses to convert an empty text
    std::string name;
    if (!ToLocaleEncoding(host, name))
        return err::noUnicodeTranslation;
    if (const in_addr_t dotted = ::inet_addr(name.c_str()); dotted != INADDR_NONE) {
        addresses.push_back(IPv4Address(dotted));
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (status != 0)
        return ErrorFromLookup(status, errno);
    std::vector<IpAddress> all;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET)
            all.push_back(
                IPv4Address(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
        else if (a->ai_family == AF_INET6)
            all.push_back(IPv6Address(reinterpret_cast<const std::uint8_t*>(
                &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr)));
    }
    ::freeaddrinfo(found);
    addresses = FirstOfEachFamily(all);
    return addresses.empty() ? Result(err::noData) : Result();
}

Result OpenUdp(const IpAddress& address, std::uint16_t port, Socket& socket) {
    const int s = ::socket(FamilyOf(address), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return LastSocketError();
    // The kernel notes each datagram's arrival, for ReceiveWithArrival; without it that reads
    // the clock instead.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    const SocketAddress to = AddressOf(address, port);
    if (::connect(s, to.get(), to.length) != 0) {
        const Error error = LastSocketError();
        ::close(s);
        return error;
    }
    socket = s;
    return {};
}

Result ConnectTcp(const IpAddress& address, std::uint16_t port, Deadline deadline, Socket& socket) {
    const int s = ::socket(FamilyOf(address), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return LastSocketError();
    const Result result = Connected(s, address, port, deadline);
    if (!result) {
        ::close(s);
        return result;
    }
    socket = s;
    return {};
}

void CloseSocket(Socket socket) {
    if (socket != noSocket)
        ::close(int(socket));
}

Result Send(Socket socket, std::span<const std::uint8_t> bytes) {
    const ssize_t sent = ::send(int(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return sent < 0 ? Result(LastDatagramError()) : Result();
}

Result Receive(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received) {
    const ssize_t n = ::recv(int(socket), buffer.data(), buffer.size(), MSG_TRUNC);
    if (n < 0)
        return LastDatagramError();
    // With MSG_TRUNC a longer datagram gives its whole length: its first bytes are here.
    received = std::min(std::size_t(n), buffer.size());
    return {};
}

bool WaitReady(Socket socket, bool write, Deadline deadline) {
    pollfd entry{int(socket), short(write ? POLLOUT : POLLIN), 0};
    int result;
    // Signals do not cut the wait short.
    while ((result = ::poll(&entry, 1, PollMs(deadline))) < 0 && errno == EINTR) {
    }
    // An error or hang-up makes a socket ready: the next call reports it.
    return result > 0 && (entry.revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) != 0;
}

} // namespace sys

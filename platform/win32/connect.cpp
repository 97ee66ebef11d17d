#include "platform/system.h"
#include "winsock_socket.h"

#include <cstring>
#include <ws2tcpip.h>

namespace sys {
namespace {

int FamilyOf(const IpAddress& address) {
    return address.family == IpAddress::Family::v6 ? AF_INET6 : AF_INET;
}

int ConnectTo(SOCKET s, const IpAddress& address, std::uint16_t port) {
    if (address.family == IpAddress::Family::v6) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = ::htons(port);
        std::memcpy(&to.sin6_addr, address.bytes.data(), sizeof to.sin6_addr);
        return ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(port);
    to.sin_addr.s_addr = IPv4Bits(address);
    return ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Connects without waiting past the deadline. Winsock says WSAEWOULDBLOCK of a connection that
// goes on without waiting, and reports one that failed among the exceptions, not as writable.
Result ConnectBy(SOCKET s, const IpAddress& address, std::uint16_t port, Deadline deadline) {
    unsigned long on = 1;
    if (::ioctlsocket(s, FIONBIO, &on) != 0)
        return LastSocketError();
    // The first request follows the TLS handshake's last flight at once: under Nagle's
    // algorithm it would wait for that flight's acknowledgement, which the server may delay.
    const BOOL noDelay = TRUE;
    if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                     sizeof noDelay) != 0)
        return LastSocketError();
    if (ConnectTo(s, address, port) == 0)
        return {};
    const Error error = LastSocketError();
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
        return error;
    if (!WaitReady(Socket(s), true, deadline))
        return err::timedOut;
    int failure = 0;
    int length = sizeof failure;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &length) != 0)
        return LastSocketError();
    return Error(failure);
}

// The new socket once connected; closed, with the reason kept, when it cannot be.
Result Opened(SOCKET s, const Result& connected, Socket& socket) {
    if (!connected) {
        ::closesocket(s);
        return connected;
    }
    socket = Socket(s);
    return {};
}

} // namespace

Result OpenUdp(const IpAddress& address, std::uint16_t port, Socket& socket) {
    socket = noSocket;
    const SOCKET s = ::socket(FamilyOf(address), SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return LastSocketError();
    return Opened(s, ConnectTo(s, address, port) == 0 ? Result() : LastSocketError(), socket);
}

Result ConnectTcp(const IpAddress& address, std::uint16_t port, Deadline deadline, Socket& socket) {
    socket = noSocket;
    const SOCKET s = ::socket(FamilyOf(address), SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return LastSocketError();
    return Opened(s, ConnectBy(s, address, port, deadline), socket);
}

void CloseSocket(Socket socket) {
    if (socket != noSocket)
        ::closesocket(Native(socket));
}

} // namespace sys

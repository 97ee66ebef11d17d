#include "udp_server_socket.h"

#include <stdexcept>

UdpServerSocket::UdpServerSocket(const std::string& address) {
    // The server may start before the test starts the library, and is counted apart from it.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const bool v6 = address.find(':') != std::string::npos;
    const SOCKET s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    m_handle = std::intptr_t(s);
    // Windows lets a server on one loopback address share the port with a server on another.
    // Wine binds such a socket to the wildcard address, which without this option clashes with
    // any other server on port 123 (chronyd beside the dialog tests); each datagram still goes
    // to the socket bound most closely to its address.
    const BOOL share = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&share), sizeof share);
    sockaddr_storage where{};
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&where);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(123);
        ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        m_addressLength = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&where);
        in->sin_family = AF_INET;
        in->sin_port = htons(123);
        ::inet_pton(AF_INET, address.c_str(), &in->sin_addr);
        m_addressLength = sizeof(sockaddr_in);
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&where), m_addressLength) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        ::WSACleanup();
        throw std::runtime_error("cannot bind " + address + ":123, error " + std::to_string(error));
    }
}

UdpServerSocket::~UdpServerSocket() {
    ::closesocket(SOCKET(m_handle));
    ::WSACleanup();
}

std::optional<Datagram> UdpServerSocket::Receive(int waitMs, sockaddr_storage& sender) {
    const SOCKET s = SOCKET(m_handle);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{waitMs / 1000, waitMs % 1000 * 1000};
    if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
        return std::nullopt;
    Datagram datagram(512);
    int length = sizeof sender;
    const int n = ::recvfrom(s, reinterpret_cast<char*>(datagram.data()), int(datagram.size()), 0,
                             reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0)
        return std::nullopt; // e.g. the reset an earlier reply's unreachable port brings
    datagram.resize(std::size_t(n));
    return datagram;
}

void UdpServerSocket::Send(const Datagram& datagram, const sockaddr_storage& to) {
    ::sendto(SOCKET(m_handle), reinterpret_cast<const char*>(datagram.data()), int(datagram.size()),
             0, reinterpret_cast<const sockaddr*>(&to), m_addressLength);
}

#include "udp_server_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

UdpServerSocket::UdpServerSocket(const std::string& address) {
    const bool v6 = address.find(':') != std::string::npos;
    m_handle = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int s = int(m_handle);
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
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
    if (::bind(s, reinterpret_cast<sockaddr*>(&where), socklen_t(m_addressLength)) != 0) {
        ::close(s);
        throw std::runtime_error("cannot bind " + address + ":123 (tests need root)");
    }
}

UdpServerSocket::~UdpServerSocket() {
    ::close(int(m_handle));
}

std::optional<Datagram> UdpServerSocket::Receive(int waitMs, sockaddr_storage& sender) {
    pollfd p{int(m_handle), POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return std::nullopt;
    Datagram datagram(512);
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(int(m_handle), datagram.data(), datagram.size(), 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0)
        return std::nullopt;
    datagram.resize(std::size_t(n));
    return datagram;
}

void UdpServerSocket::Send(const Datagram& datagram, const sockaddr_storage& to) {
    ::sendto(int(m_handle), datagram.data(), datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), socklen_t(m_addressLength));
}

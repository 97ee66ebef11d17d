#include "udp_server_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

UdpServerSocket::UdpServerSocket(const std::string& address)
    : m_handle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int s = int(m_handle);
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(123);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        ::close(s);
        throw std::runtime_error("cannot bind " + address + ":123 (tests need root)");
    }
}

UdpServerSocket::~UdpServerSocket() {
    ::close(int(m_handle));
}

std::optional<Datagram> UdpServerSocket::Receive(int waitMs, sockaddr_in& sender) {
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

void UdpServerSocket::Send(const Datagram& datagram, const sockaddr_in& to) {
    ::sendto(int(m_handle), datagram.data(), datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The scripted server's socket: UDP, bound to port 123 of one address (IPv4, or IPv6 where it
// has a colon), on each system's own socket calls.
#pragma once

#include "sockets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Datagram = std::vector<std::uint8_t>;

class UdpServerSocket {
public:
    // Throws when the address cannot be bound (the tests need root to bind port 123).
    explicit UdpServerSocket(const std::string& address);
    ~UdpServerSocket();
    UdpServerSocket(const UdpServerSocket&) = delete;
    UdpServerSocket& operator=(const UdpServerSocket&) = delete;

    // The next datagram and its sender, or nothing when none comes within the wait.
    std::optional<Datagram> Receive(int waitMs, sockaddr_storage& sender);
    void Send(const Datagram& datagram, const sockaddr_storage& to);

private:
    std::intptr_t m_handle;
    int m_addressLength = 0; // of the family's own sockaddr
};

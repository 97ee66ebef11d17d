// A TCP socket listening on one loopback address and port, for the tests' own servers.
#pragma once

#include <arpa/inet.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The listening socket, or -1 when the address and port cannot be had.
inline int ListenOnTcp(const std::string& address, unsigned short port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(s, 4) == 0)
        return s;
    ::close(s);
    return -1;
}

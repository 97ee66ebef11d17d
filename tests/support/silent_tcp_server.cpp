#include "silent_tcp_server.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

SilentTcpServer::SilentTcpServer(const std::string& address, unsigned short port) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The kernel completes the connections from its backlog; nobody ever accepts them.
    m_listening = ::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                  ::listen(m_socket, 4) == 0;
}

SilentTcpServer::~SilentTcpServer() {
    ::close(m_socket);
}

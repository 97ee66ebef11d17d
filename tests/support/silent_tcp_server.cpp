#include "silent_tcp_server.h"

#include "tcp_listener.h"

#include <unistd.h>

// The kernel completes the connections from its backlog; nobody ever accepts them.
SilentTcpServer::SilentTcpServer(const std::string& address, unsigned short port)
    : m_socket(ListenOnTcp(address, port)) {}

SilentTcpServer::~SilentTcpServer() {
    if (m_socket >= 0)
        ::close(m_socket);
}

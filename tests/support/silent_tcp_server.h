// A TCP server of the test's own that takes connections on one loopback address and port and
// never says a word: a key-exchange server that never answers.
#pragma once

#include <string>

class SilentTcpServer {
public:
    SilentTcpServer(const std::string& address, unsigned short port);
    ~SilentTcpServer();
    SilentTcpServer(const SilentTcpServer&) = delete;
    SilentTcpServer& operator=(const SilentTcpServer&) = delete;

    bool Listening() const { return m_socket >= 0; }

private:
    int m_socket = -1;
};

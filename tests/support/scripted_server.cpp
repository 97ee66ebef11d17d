#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

void PutStamp(Datagram& d, std::size_t offset, CSNTPTimestamp t) {
    for (int i = 0; i < 8; ++i)
        d[offset + std::size_t(i)] = std::uint8_t(t.Value() >> (56 - 8 * i));
}

CSNTPTimestamp RequestTransmit(const Datagram& request) {
    std::uint64_t value = 0;
    for (std::size_t i = 40; i < 48 && i < request.size(); ++i)
        value = value << 8 | request[i];
    return CSNTPTimestamp(value);
}

Datagram ServerReply(const Datagram& request, CSNTPTimestamp receive, CSNTPTimestamp transmit) {
    Datagram reply(48, 0);
    reply[0] = 0x1C; // leap 0, version 3, mode 4
    reply[1] = 2;
    PutStamp(reply, 24, RequestTransmit(request));
    PutStamp(reply, 32, receive);
    PutStamp(reply, 40, transmit);
    return reply;
}

ScriptedServer::ScriptedServer(const std::string& address, Script script)
    : m_script(std::move(script)) {
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(123);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        ::close(m_socket);
        throw std::runtime_error("cannot bind " + address + ":123 (tests need root)");
    }
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_socket);
}

std::vector<Datagram> ScriptedServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedServer::Serve() {
    while (!m_stop) {
        pollfd p{m_socket, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        Datagram request(512);
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t n = ::recvfrom(m_socket, request.data(), request.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (n < 0)
            continue;
        request.resize(std::size_t(n));
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        if (std::optional<Datagram> reply = m_script(request))
            ::sendto(m_socket, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peerLength);
    }
}

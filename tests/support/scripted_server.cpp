#include "scripted_server.h"

#include <chrono>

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
    : m_socket(address), m_script(std::move(script)) {
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    m_thread.join();
}

std::vector<Datagram> ScriptedServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedServer::Serve() {
    while (!m_stop) {
        sockaddr_in peer{};
        std::optional<Datagram> request = m_socket.Receive(20, peer);
        if (!request)
            continue;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(*request);
        }
        if (std::optional<Datagram> reply = m_script(*request))
            m_socket.Send(*reply, peer);
    }
}

std::optional<Datagram> Answer(const Datagram& request) {
    const CSNTPTimestamp now = CSNTPTimestamp::Now();
    return ServerReply(request, now, now);
}

std::optional<Datagram> AnswerSlowly(const Datagram& request) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return Answer(request);
}

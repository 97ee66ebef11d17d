#include "scripted_server.h"

#include <algorithm>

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

ScriptedServer::ScriptedServer(const std::string& address, Script script, Replies replies)
    : ScriptedServer(address, Scripts([script = std::move(script)](const Datagram& request) {
                         std::optional<Datagram> reply = script(request);
                         return reply ? std::vector<Datagram>{*reply} : std::vector<Datagram>{};
                     }),
                     replies) {}

ScriptedServer::ScriptedServer(const std::string& address, Scripts scripts, Replies replies)
    : m_socket(address), m_scripts(std::move(scripts)),
      m_releasedCount(replies == Replies::AtOnce ? SIZE_MAX : 0) {
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_released.notify_all();
    m_thread.join();
}

std::vector<Datagram> ScriptedServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedServer::ReleaseReplies(std::size_t count) {
    {
        std::lock_guard lock(m_mutex);
        if (m_releasedCount <= SIZE_MAX - count) // SIZE_MAX: every reply goes at once
            m_releasedCount += count;
    }
    m_released.notify_all();
}

bool ScriptedServer::WaitForRelease(std::size_t index) {
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return m_stop || m_releasedCount > index; });
    return !m_stop;
}

void ScriptedServer::Serve() {
    while (!m_stop) {
        sockaddr_storage peer{};
        std::optional<Datagram> request = m_socket.Receive(20, peer);
        if (!request)
            continue;
        std::size_t index = 0;
        {
            std::lock_guard lock(m_mutex);
            index = m_requests.size();
            m_requests.push_back(*request);
        }
        if (!WaitForRelease(index))
            return;
        for (const Datagram& reply : m_scripts(*request))
            m_socket.Send(reply, peer);
    }
}

std::optional<Datagram> Answer(const Datagram& request) {
    const CSNTPTimestamp now = CSNTPTimestamp::Now();
    return ServerReply(request, now, now);
}

Datagram KissReply(const Datagram& request, const char* code) {
    Datagram reply = *Answer(request);
    reply[1] = 0;
    std::copy_n(code, 4, reply.begin() + 12);
    return reply;
}

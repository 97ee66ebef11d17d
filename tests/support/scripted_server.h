// An SNTP server of the test's own on one loopback address, port 123, that answers each
// request as the test scripts it: a valid reply, a spoofed or malformed one, or none.
#pragma once

#include "sntp/timestamp.h"
#include "udp_server_socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
public:
    // Returns the datagram to send back, or nothing to stay silent.
    using Script = std::function<std::optional<Datagram>(const Datagram& request)>;

    ScriptedServer(const std::string& address, Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::vector<Datagram> Requests() const;

private:
    void Serve();

    UdpServerSocket m_socket;
    Script m_script;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Datagram> m_requests;
    std::thread m_thread;
};

// A valid server reply to the request: mode 4, stratum 2, the request's transmit time as the
// originate time, and the given receive and transmit times.
Datagram ServerReply(const Datagram& request, CSNTPTimestamp receive, CSNTPTimestamp transmit);

// A valid server reply whose clock reads the same as ours.
std::optional<Datagram> Answer(const Datagram& request);
// The same after 1.5 s, long enough for a test to act while the run waits for it.
std::optional<Datagram> AnswerSlowly(const Datagram& request);

// The request's transmit time.
CSNTPTimestamp RequestTransmit(const Datagram& request);

// Writes the timestamp at the byte offset, seconds word first, in network order.
void PutStamp(Datagram& datagram, std::size_t offset, CSNTPTimestamp stamp);

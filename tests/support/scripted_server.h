// An SNTP server of the test's own on one loopback address, port 123, that answers each
// request as the test scripts it: a valid reply, a spoofed or malformed one, or none.
#pragma once

#include "sntp/timestamp.h"
#include "udp_server_socket.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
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
    // Returns the datagrams to send back in turn, such as a forgery ahead of the reply.
    using Scripts = std::function<std::vector<Datagram>(const Datagram& request)>;

    // When the script is run: as each request arrives, or only once the test has let the
    // request's reply go (ReleaseReplies), for tests that act while a run waits for its reply.
    enum class Replies { AtOnce, WhenReleased };

    ScriptedServer(const std::string& address, Script script, Replies replies = Replies::AtOnce);
    ScriptedServer(const std::string& address, Scripts scripts, Replies replies = Replies::AtOnce);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::vector<Datagram> Requests() const;
    // Lets the replies to the next count requests go: at once for a request that waits, or as
    // the request arrives. A client gives up after its time limit, so a test lets a reply go
    // well within it.
    void ReleaseReplies(std::size_t count = 1);

private:
    void Serve();
    // Waits until request number index may be answered; FALSE if the server stops first.
    bool WaitForRelease(std::size_t index);

    UdpServerSocket m_socket;
    Scripts m_scripts;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::size_t m_releasedCount = SIZE_MAX;
    std::vector<Datagram> m_requests;
    std::thread m_thread;
};

// A valid server reply to the request: mode 4, stratum 2, the request's transmit time as the
// originate time, and the given receive and transmit times.
Datagram ServerReply(const Datagram& request, CSNTPTimestamp receive, CSNTPTimestamp transmit);

// A valid server reply whose clock reads the same as ours.
std::optional<Datagram> Answer(const Datagram& request);

// A Kiss-o'-Death answering the request: Answer's reply with stratum 0 and the four letters of
// code (such as "DENY") in its reference ID.
Datagram KissReply(const Datagram& request, const char* code);

// The request's transmit time.
CSNTPTimestamp RequestTransmit(const Datagram& request);

// Writes the timestamp at the byte offset, seconds word first, in network order.
void PutStamp(Datagram& datagram, std::size_t offset, CSNTPTimestamp stamp);

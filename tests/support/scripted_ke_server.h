// An NTS key-exchange server of the test's own on TCP port 4460 of one loopback address: TLS
// with the test certificates, and after the client's request whatever the test scripts,
// including what no real server sends.
#pragma once

#include "chrony_server.h"
#include "tls/nts_ke_session.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KeScript {
    std::vector<std::uint8_t> answer; // sent once the request has come, then a TLS close
    std::size_t recordSize = 0;       // the answer in TLS records of at most this size; 0: one
    bool silent = false;              // after the request, no word until the server stops
    int delayMs = 0;                  // after the request, before the answer
    std::string protocol = "ntske/1"; // the ALPN protocol chosen, whatever was offered; or none
    bool tls12Only = false;           // TLS 1.2 at the most
    std::string tls13Ciphersuites{};  // the TLS 1.3 ciphersuites allowed; OpenSSL's own if empty
    // The server's handshake flight, then the connection closed before the client's Finished,
    // as a server (or anyone on the path) that leaves midway: the client's next writes go to a
    // closed connection.
    bool closeAfterFlight = false;
};

class ScriptedKeServer {
public:
    ScriptedKeServer(const std::string& address, const NtsCertificate& certificate,
                     KeScript script);
    ~ScriptedKeServer();
    ScriptedKeServer(const ScriptedKeServer&) = delete;
    ScriptedKeServer& operator=(const ScriptedKeServer&) = delete;

    bool Listening() const { return m_socket >= 0; }
    // The last session's request, and the keys it exported as RFC 8915 has both ends do.
    std::vector<std::uint8_t> Request() const;
    NtsKeys Keys() const;

private:
    void Serve();
    void Session(int connection);

    KeScript m_script;
    NtsCertificate m_certificate;
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_request;
    NtsKeys m_keys;
    std::thread m_thread;
};

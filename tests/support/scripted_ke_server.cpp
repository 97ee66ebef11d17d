#include "scripted_ke_server.h"

#include "tcp_listener.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct FreeContext {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct FreeSsl {
    void operator()(SSL* s) const { SSL_free(s); }
};

// Every wait of the server's is bounded, so that a client that stops midway cannot hold it.
constexpr int ioLimitSeconds = 10;

bool Readable(int s, int waitMs) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, waitMs) == 1;
}

int ChooseProtocol(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char*,
                   unsigned int, void* chosen) {
    const std::string& protocol = *static_cast<const std::string*>(chosen);
    if (protocol.empty())
        return SSL_TLSEXT_ERR_NOACK;
    *out = reinterpret_cast<const unsigned char*>(protocol.data());
    *outLength = static_cast<unsigned char>(protocol.size());
    return SSL_TLSEXT_ERR_OK;
}

std::unique_ptr<SSL_CTX, FreeContext> MakeContext(const NtsCertificate& certificate,
                                                  const KeScript& script) {
    std::unique_ptr<SSL_CTX, FreeContext> context(SSL_CTX_new(TLS_server_method()));
    if (!context ||
        SSL_CTX_use_certificate_chain_file(context.get(), certificate.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), certificate.key.c_str(), SSL_FILETYPE_PEM) != 1)
        return nullptr;
    if (script.tls12Only && SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION) != 1)
        return nullptr;
    if (!script.tls13Ciphersuites.empty() &&
        SSL_CTX_set_ciphersuites(context.get(), script.tls13Ciphersuites.c_str()) != 1)
        return nullptr;
    SSL_CTX_set_alpn_select_cb(context.get(), ChooseProtocol,
                               const_cast<std::string*>(&script.protocol));
    return context;
}

// The request's records up to its End of Message (type 0 with the critical bit, no body).
std::vector<std::uint8_t> ReadRequest(SSL* ssl) {
    static constexpr std::uint8_t end[] = {0x80, 0, 0, 0};
    std::vector<std::uint8_t> request;
    std::uint8_t buffer[512];
    while (request.size() < 4096 &&
           (request.size() < 4 || !std::equal(end, end + 4, request.end() - 4))) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0)
            break;
        request.insert(request.end(), buffer, buffer + n);
    }
    return request;
}

// Reads the client's hello and sends the server's flight, up to its Finished, without waiting
// for the client's: the handshake on a socket that does not block stops where it would wait for
// the client once it has written anything. The caller then closes the connection.
void FlightThenClose(SSL* ssl, int connection) {
    ::fcntl(connection, F_SETFL, ::fcntl(connection, F_GETFL) | O_NONBLOCK);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(ioLimitSeconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        const int result = SSL_accept(ssl);
        if (result == 1 || SSL_get_error(ssl, result) != SSL_ERROR_WANT_READ)
            return;
        if (BIO_number_written(SSL_get_wbio(ssl)) > 0)
            return; // the flight is out, and the handshake now waits for the client's Finished
        Readable(connection, 20);
    }
}

NtsKeys ExportedKeys(SSL* ssl) {
    static constexpr char label[] = "EXPORTER-network-time-security";
    // Protocol NTPv4 (0), AEAD_AES_SIV_CMAC_256 (15), then 0 for client to server, 1 back.
    unsigned char context[] = {0, 0, 0, 15, 0};
    NtsKeys keys;
    SSL_export_keying_material(ssl, keys.c2s.data(), keys.c2s.size(), label, sizeof label - 1,
                               context, sizeof context, 1);
    context[4] = 1;
    SSL_export_keying_material(ssl, keys.s2c.data(), keys.s2c.size(), label, sizeof label - 1,
                               context, sizeof context, 1);
    return keys;
}

} // namespace

ScriptedKeServer::ScriptedKeServer(const std::string& address, const NtsCertificate& certificate,
                                   KeScript script)
    : m_script(std::move(script)), m_certificate(certificate),
      m_socket(ListenOnTcp(address, ntsKePort)) {
    m_thread = std::thread([this] { Serve(); });
}

ScriptedKeServer::~ScriptedKeServer() {
    m_stop = true;
    m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

std::vector<std::uint8_t> ScriptedKeServer::Request() const {
    std::lock_guard lock(m_mutex);
    return m_request;
}

NtsKeys ScriptedKeServer::Keys() const {
    std::lock_guard lock(m_mutex);
    return m_keys;
}

void ScriptedKeServer::Serve() {
    // A client that leaves while the answer is written makes the write fail, not end the tests.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (Listening() && !m_stop) {
        if (!Readable(m_socket, 20))
            continue;
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const timeval limit{ioLimitSeconds, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        Session(connection);
        ::close(connection);
    }
}

void ScriptedKeServer::Session(int connection) {
    const auto context = MakeContext(m_certificate, m_script);
    const std::unique_ptr<SSL, FreeSsl> ssl(context ? SSL_new(context.get()) : nullptr);
    if (!ssl || SSL_set_fd(ssl.get(), connection) != 1)
        return;
    if (m_script.closeAfterFlight) {
        FlightThenClose(ssl.get(), connection);
        return;
    }
    if (SSL_accept(ssl.get()) != 1)
        return;
    {
        const std::vector<std::uint8_t> request = ReadRequest(ssl.get());
        std::lock_guard lock(m_mutex);
        m_request = request;
        m_keys = ExportedKeys(ssl.get());
    }
    const auto answerAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_script.delayMs);
    while (!m_stop && (m_script.silent || std::chrono::steady_clock::now() < answerAt))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (m_stop)
        return;
    const std::vector<std::uint8_t>& answer = m_script.answer;
    const std::size_t step = m_script.recordSize == 0 ? answer.size() : m_script.recordSize;
    for (std::size_t at = 0; at < answer.size(); at += step) {
        const std::size_t size = std::min(step, answer.size() - at);
        if (SSL_write(ssl.get(), answer.data() + at, int(size)) <= 0)
            return;
    }
    SSL_shutdown(ssl.get());
}

#include "tls/nts_ke_session.h"

#include "platform/calendar.h"
#include "sntp/socket.h"
#include "tls/certificate_judge.h"
#include "tls/openssl_start.h"
#include "tls/parsed_chain.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeSsl {
    void operator()(SSL* s) const { SSL_free(s); }
};
struct FreeCertificate {
    void operator()(X509* c) const { X509_free(c); }
};

constexpr unsigned char alpn[] = {7, 'n', 't', 's', 'k', 'e', '/', '1'};
constexpr char exporterLabel[] = "EXPORTER-network-time-security";

// Runs a TLS call until it is done, waiting for the socket as it asks: err::invalidData on a
// TLS failure, err::timedOut when the deadline passes.
template <typename Call>
sys::Result Drive(SSL* ssl, sys::Socket s, Clock::time_point deadline, Call call, int& result) {
    for (;;) {
        ERR_clear_error();
        result = call();
        if (result > 0)
            return {};
        const int reason = SSL_get_error(ssl, result);
        if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)
            return err::invalidData;
        if (!sys::WaitReady(s, reason == SSL_ERROR_WANT_WRITE, deadline))
            return err::timedOut;
    }
}

// The certificate as the handshake met it, and the judgement of it at the clock's time.
struct Verification {
    ServerCertificate certificate;
    sys::Error verdict = 0;
};

std::vector<std::uint8_t> Der(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0)
        return {};
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// OpenSSL's chain check replaced by the judgement, at the clock's time. A certificate wrong in
// its dates alone lets the handshake go on; the caller decides what its verdict then means.
// The connection's own Verification is its application data.
int VerifyChain(X509_STORE_CTX* context, void*) {
    const auto* ssl = static_cast<const SSL*>(
        X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto& verification = *static_cast<Verification*>(SSL_get_app_data(ssl));
    X509* server = X509_STORE_CTX_get0_cert(context);
    STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context);
    verification.certificate.chain.clear();
    verification.certificate.chain.push_back(Der(server));
    for (int i = 0; i < sk_X509_num(sent); ++i) {
        X509* other = sk_X509_value(sent, i);
        if (X509_cmp(other, server) != 0)
            verification.certificate.chain.push_back(Der(other));
    }
    verification.certificate.parsed = ParsedChain::Of(server, sent);
    verification.verdict =
        JudgeServerCertificate(verification.certificate, std::time_t(sys::ClockSecondsSince1970()));
    if (verification.verdict == 0 || verification.verdict == err::certExpired)
        return 1;
    X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

SSL_CTX* MakeContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_alpn_protos(context, alpn, sizeof alpn) != 0) {
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, VerifyChain, nullptr);
    return context;
}

// One context for every key exchange of the process, in any thread, made on first use: making
// one fetches every cipher and digest OpenSSL offers. Nothing of a connection's own is kept in
// it (nor any session: a client's are not cached, so every handshake is judged afresh), and it
// is not changed once made. Never freed: key exchanges may run until the process ends.
SSL_CTX* Context() {
    static std::mutex lock;
    static SSL_CTX* context = nullptr;
    const std::lock_guard<std::mutex> hold(lock);
    if (context == nullptr && StartOpenSsl())
        context = MakeContext();
    return context;
}

// The certificate is to name host: a name, also sent by SNI, or an address. Certificates name
// hosts in ASCII: a name with any other character is refused rather than cut down to one.
bool ExpectPeer(SSL* ssl, const std::wstring& host, bool isAddress, ServerCertificate& expected) {
    if (std::any_of(host.begin(), host.end(), [](wchar_t c) { return c <= 0x20 || c >= 0x7F; }))
        return false;
    expected.host.assign(host.begin(), host.end());
    expected.isAddress = isAddress;
    return isAddress || SSL_set_tlsext_host_name(ssl, expected.host.c_str()) == 1;
}

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

std::string Subject(SSL* ssl) {
    const std::unique_ptr<X509, FreeCertificate> certificate(SSL_get1_peer_certificate(ssl));
    if (!certificate)
        return "";
    char line[512] = {};
    X509_NAME_oneline(X509_get_subject_name(certificate.get()), line, sizeof line);
    return line;
}

bool ExportKeys(SSL* ssl, NtsKeys& keys) {
    // The context: the protocol (NTPv4, 0), the AEAD, then 0 for client to server, 1 back.
    unsigned char context[5] = {0, 0, 0, std::uint8_t(ntsAeadAesSivCmac256), 0};
    if (SSL_export_keying_material(ssl, keys.c2s.data(), keys.c2s.size(), exporterLabel,
                                   sizeof exporterLabel - 1, context, sizeof context, 1) != 1)
        return false;
    context[4] = 1;
    return SSL_export_keying_material(ssl, keys.s2c.data(), keys.s2c.size(), exporterLabel,
                                      sizeof exporterLabel - 1, context, sizeof context, 1) == 1;
}

} // namespace

NtsKeys::~NtsKeys() {
    OPENSSL_cleanse(c2s.data(), c2s.size());
    OPENSSL_cleanse(s2c.data(), s2c.size());
}

sys::Result NtsKeyExchange(const NtsKeServer& server, std::uint32_t timeoutMs,
                           NtsKeAgreement& agreement, NtsKeys& keys, std::string& subject,
                           OpenDates* datesLeftOpen, sys::IpAddress* reached) {
    const Deadline deadline = DeadlineIn(timeoutMs);
    std::vector<sys::IpAddress> addresses = server.addresses;
    Awaited unused = Awaited::Nothing;
    if (addresses.empty()) {
        if (const sys::Result found = ResolveBy(server.host, deadline, addresses, unused); !found)
            return found;
    }
    CSNTPSocket socket;
    if (const sys::Result connected = socket.ConnectTcp(addresses, server.port, deadline);
        !connected)
        return connected;
    if (reached != nullptr)
        *reached = socket.PeerAddress();
    // An address given is the certificate's to name, in its plain form (no brackets).
    sys::IpAddress typed;
    const bool isAddress = ReadHostAddress(server.host, typed) && typed == socket.PeerAddress();
    const std::wstring host = isAddress ? Wide(sys::AddressText(typed)) : server.host;

    Verification verification;
    verification.certificate.extraTrustFile = server.extraTrustFile;
    SSL_CTX* const context = Context();
    const std::unique_ptr<SSL, FreeSsl> ssl(context ? SSL_new(context) : nullptr);
    if (!ssl || SSL_set_app_data(ssl.get(), &verification) != 1 ||
        SSL_set_fd(ssl.get(), int(socket.Handle())) != 1 ||
        !ExpectPeer(ssl.get(), host, isAddress, verification.certificate))
        return err::invalidData;
    // OpenSSL's own copy of the answer, cookies and all, is wiped as it is read.
    SSL_set_options(ssl.get(), SSL_OP_CLEANSE_PLAINTEXT);

    int result = 0;
    if (const sys::Result handshake = Drive(
            ssl.get(), socket.Handle(), deadline, [&] { return SSL_connect(ssl.get()); }, result);
        !handshake)
        return handshake.error() == err::timedOut || verification.verdict == 0
                   ? handshake
                   : sys::Result(verification.verdict);
    if (verification.verdict != 0 && datesLeftOpen == nullptr)
        return verification.verdict;
    const unsigned char* chosen = nullptr;
    unsigned int chosenLength = 0;
    SSL_get0_alpn_selected(ssl.get(), &chosen, &chosenLength);
    if (chosenLength != sizeof alpn - 1 || std::memcmp(chosen, alpn + 1, chosenLength) != 0)
        return err::invalidData;

    const std::vector<std::uint8_t> request = NtsKeRequest();
    if (const sys::Result written = Drive(
            ssl.get(), socket.Handle(), deadline,
            [&] { return SSL_write(ssl.get(), request.data(), int(request.size())); }, result);
        !written)
        return written;

    // The answer holds the cookies: read straight into memory that is wiped once done with.
    SecretBytes answer;
    for (;;) {
        const std::size_t had = answer.size();
        answer.resize(had + 4096);
        if (const sys::Result read = Drive(
                ssl.get(), socket.Handle(), deadline,
                [&] { return SSL_read(ssl.get(), answer.data() + had, 4096); }, result);
            !read)
            return read.error() == err::timedOut ? read : sys::Result(err::invalidData);
        answer.resize(had + std::size_t(result));
        const NtsKeParse parsed = ParseNtsKeResponse(answer, agreement);
        if (parsed == NtsKeParse::Refused)
            return err::invalidData;
        if (parsed == NtsKeParse::Complete)
            break;
    }
    if (!ExportKeys(ssl.get(), keys))
        return err::invalidData;
    subject = Subject(ssl.get());
    if (datesLeftOpen != nullptr)
        *datesLeftOpen = {verification.certificate, verification.verdict != 0};
    return {};
}

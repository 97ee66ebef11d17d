// OpenSSL's judgement of the server's chain, against the system's trusted roots.
#include "tls/certificate_judge.h"

#include "tls/linux/trust_store.h"
#include "tls/openssl_start.h"
#include "tls/parsed_chain.h"

#include <memory>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

struct FreeStoreContext {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct FreeCertificate {
    void operator()(X509* c) const { X509_free(c); }
};
struct FreeCertificates {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

bool IsDateError(int error) {
    return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID;
}

// Lets the chain's check go on past a certificate's dates, noting that they failed, so that
// every other fault is still found and wins.
int PassDates(int ok, X509_STORE_CTX* context) {
    if (ok == 0 && IsDateError(X509_STORE_CTX_get_error(context))) {
        *static_cast<bool*>(X509_STORE_CTX_get_app_data(context)) = true;
        return 1;
    }
    return ok;
}

X509* Parse(const std::vector<std::uint8_t>& der) {
    const unsigned char* next = der.data();
    return d2i_X509(nullptr, &next, long(der.size()));
}

// The chain to judge: as the handshake parsed it, or else parsed here from its DER.
struct Chain {
    std::unique_ptr<X509, FreeCertificate> ownServer;
    std::unique_ptr<STACK_OF(X509), FreeCertificates> ownSent;
    X509* server = nullptr;
    STACK_OF(X509) * sent = nullptr;
};

bool ChainOf(const ServerCertificate& certificate, Chain& chain) {
    if (certificate.parsed) {
        chain.server = certificate.parsed->Server();
        chain.sent = certificate.parsed->Sent();
        return true;
    }
    chain.ownServer.reset(Parse(certificate.chain.front()));
    chain.ownSent.reset(sk_X509_new_null());
    if (!chain.ownServer || !chain.ownSent)
        return false;
    for (std::size_t i = 1; i < certificate.chain.size(); ++i) {
        X509* other = Parse(certificate.chain[i]);
        if (other == nullptr || sk_X509_push(chain.ownSent.get(), other) == 0) {
            X509_free(other);
            return false;
        }
    }
    chain.server = chain.ownServer.get();
    chain.sent = chain.ownSent.get();
    return true;
}

// A name by its subjectAltName alone, and a wildcard only as a whole label: "f*.example.org"
// is for no host.
bool ExpectHost(X509_VERIFY_PARAM* param, const ServerCertificate& certificate) {
    if (certificate.isAddress)
        return X509_VERIFY_PARAM_set1_ip_asc(param, certificate.host.c_str()) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS |
                                               X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    return X509_VERIFY_PARAM_set1_host(param, certificate.host.c_str(), certificate.host.size()) ==
           1;
}

} // namespace

sys::Error JudgeServerCertificate(const ServerCertificate& certificate, std::time_t at) {
    if (certificate.chain.empty())
        return err::certUntrustedRoot;
    (void)StartOpenSsl(); // first, where no key exchange came before; a failure shows below
    const TrustStoreRef store = TrustStore(certificate.extraTrustFile);
    Chain chain;
    const std::unique_ptr<X509_STORE_CTX, FreeStoreContext> context(X509_STORE_CTX_new());
    if (!store || !context || !ChainOf(certificate, chain))
        return err::certUntrustedRoot;
    bool datesFailed = false;
    if (X509_STORE_CTX_init(context.get(), store.get(), chain.server, chain.sent) != 1 ||
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1 ||
        !ExpectHost(X509_STORE_CTX_get0_param(context.get()), certificate))
        return err::certUntrustedRoot;
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()), at);
    X509_STORE_CTX_set_app_data(context.get(), &datesFailed);
    X509_STORE_CTX_set_verify_cb(context.get(), PassDates);
    if (X509_verify_cert(context.get()) != 1) {
        const int error = X509_STORE_CTX_get_error(context.get());
        return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH
                   ? err::certNameMismatch
                   : err::certUntrustedRoot;
    }
    return datesFailed ? err::certExpired : err::none;
}

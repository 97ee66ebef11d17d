// Windows' own judgement of the server's chain: CryptoAPI's chain engine and its SSL policy, so
// that everything Windows counts counts here too: the ROOT store as the user sees it, roots
// that automatic root update has already cached, the Disallowed store, group policies and
// partial distrust. OpenSSL still makes the TLS connection; only the verdict is Windows'.
#include "tls/certificate_judge.h"

#include "platform/system.h"
#include "tls/pem_certificates.h"
#include "windows_api.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <wincrypt.h>
#include <wininet.h> // the SSL policy's flags

namespace {

using Der = std::vector<std::uint8_t>;

struct CloseStore {
    void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); }
};
struct FreeCertificate {
    void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); }
};
struct FreeChain {
    void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); }
};
using Store = std::unique_ptr<void, CloseStore>;
using Certificate = std::unique_ptr<const CERT_CONTEXT, FreeCertificate>;
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, FreeChain>;

// Nothing is fetched: no missing intermediate (by its caIssuers URL), root or revocation list.
// The judgement runs inside the handshake, which has seconds, while the chain engine's retrieval
// keeps a time of its own (Wine's none: an issuer's server that never answered held it for
// minutes); the machine may also be offline, or its clock too far off for a fresh list to look
// valid. What the system has cached still counts: a revocation that Windows already knows of
// refuses the chain, and a status the cache cannot give is no fault. A chain that lacks an
// intermediate is untrusted, as OpenSSL finds it.
constexpr DWORD cacheOnly = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL |
                            CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                            CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY;
constexpr DWORD revocationUnknown =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
// Whether a certificate lies within its issuer's dates is no fault either: Windows itself no
// longer reports it, and OpenSSL never asks.
constexpr DWORD notNested = CERT_TRUST_IS_NOT_TIME_NESTED;
// The faults that another instant could mend.
constexpr DWORD dateFaults = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID;

// 100-nanosecond ticks since 1601 for seconds since 1970.
FILETIME FileTimeOf(std::time_t at) {
    constexpr std::int64_t from1601To1970 = 11644473600;
    const std::int64_t seconds = std::max<std::int64_t>(0, std::int64_t(at) + from1601To1970);
    const std::uint64_t ticks = std::uint64_t(seconds) * 10000000;
    return {DWORD(ticks), DWORD(ticks >> 32)};
}

bool Add(HCERTSTORE store, const Der& der, PCCERT_CONTEXT* added = nullptr) {
    return CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                            CERT_STORE_ADD_USE_EXISTING, added) != FALSE;
}

// The server's certificate, in a store with the rest it sent and the extra file's
// certificates, where the chain engine looks for issuers besides the system's stores.
Certificate Server(const ServerCertificate& certificate, const std::vector<Der>& anchors,
                   Store& store) {
    store.reset(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    PCCERT_CONTEXT server = nullptr;
    if (!store || !Add(store.get(), certificate.chain.front(), &server))
        return nullptr;
    Certificate owned(server);
    for (std::size_t i = 1; i < certificate.chain.size(); ++i) {
        if (!Add(store.get(), certificate.chain[i]))
            return nullptr;
    }
    for (const Der& anchor : anchors) {
        if (!Add(store.get(), anchor))
            return nullptr;
    }
    return owned;
}

// The chain as the user's chain engine builds it at the instant, for server authentication.
Chain BuildChain(PCCERT_CONTEXT server, HCERTSTORE sent, std::time_t at) {
    LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
    FILETIME when = FileTimeOf(at);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(HCCE_CURRENT_USER, server, &when, sent, &para, cacheOnly, nullptr,
                                 &chain))
        return nullptr;
    return Chain(chain);
}

// Whether the chain ends in one of the extra file's certificates, byte for byte.
bool EndsInOneOf(const CERT_CHAIN_CONTEXT& chain, const std::vector<Der>& anchors) {
    if (chain.cChain == 0 || chain.rgpChain[chain.cChain - 1]->cElement == 0)
        return false;
    const CERT_SIMPLE_CHAIN& last = *chain.rgpChain[chain.cChain - 1];
    const CERT_CONTEXT& root = *last.rgpElement[last.cElement - 1]->pCertContext;
    return std::any_of(anchors.begin(), anchors.end(), [&](const Der& anchor) {
        return anchor.size() == root.cbCertEncoded &&
               std::memcmp(anchor.data(), root.pbCertEncoded, anchor.size()) == 0;
    });
}

// Whether the user (or a policy) has left the certificate trusted for servers: certmgr's
// purposes are a property of the certificate in its store; none is every purpose.
bool TrustedForServers(PCCERT_CONTEXT certificate) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_PROP_ONLY_ENHKEY_USAGE_FLAG, nullptr,
                                 &size))
        return GetLastError() == DWORD(CRYPT_E_NOT_FOUND);
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.data());
    if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_PROP_ONLY_ENHKEY_USAGE_FLAG, usage, &size))
        return false;
    if (usage->cUsageIdentifier == 0)
        return GetLastError() == DWORD(CRYPT_E_NOT_FOUND); // 0 alone: no purpose at all
    return std::any_of(
        usage->rgpszUsageIdentifier, usage->rgpszUsageIdentifier + usage->cUsageIdentifier,
        [](LPSTR purpose) { return std::strcmp(purpose, szOID_PKIX_KP_SERVER_AUTH) == 0; });
}

// What the user's stores say of each certificate of the chain, read here too: the purposes
// left to it, and the Disallowed store (the machine's and the user's). Windows' chain engine
// counts both already; Wine's counts neither.
bool StoresAllow(const CERT_CHAIN_CONTEXT& chain) {
    const Store disallowed(CertOpenSystemStoreW(0, L"Disallowed"));
    if (!disallowed)
        return false;
    for (DWORD i = 0; i < chain.cChain; ++i) {
        const CERT_SIMPLE_CHAIN& simple = *chain.rgpChain[i];
        for (DWORD j = 0; j < simple.cElement; ++j) {
            PCCERT_CONTEXT certificate = simple.rgpElement[j]->pCertContext;
            const Certificate distrusted(CertFindCertificateInStore(
                disallowed.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr));
            if (distrusted || !TrustedForServers(certificate))
                return false;
        }
    }
    return true;
}

// The SSL policy's error for the chain, with its dates and revocation set aside: the chain's
// status has told them (Wine's policy counts an unknown revocation despite the flags that
// ignore one). The name is the policy's to check; an address is ours (NamesAddress), its
// mismatch ignored here.
DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const ServerCertificate& certificate,
                     bool anchoredByFile) {
    std::wstring name(certificate.host.begin(), certificate.host.end());
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = SECURITY_FLAG_IGNORE_REVOCATION |
                    (certificate.isAddress ? SECURITY_FLAG_IGNORE_CERT_CN_INVALID : 0);
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA para{};
    para.cbSize = sizeof para;
    para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS |
                   CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS |
                   (anchoredByFile ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0);
    para.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status))
        return DWORD(CERT_E_UNTRUSTEDROOT);
    return status.dwError;
}

// An address by the certificate's subjectAltName IP entries alone, as OpenSSL matches one: the
// SSL policy would take it from a DNS entry or the subject's common name too.
bool NamesAddress(PCCERT_CONTEXT server, const std::string& text) {
    sys::IpAddress address;
    const std::wstring wide(text.begin(), text.end());
    if (!sys::ReadIPv6(wide, address) && !sys::ReadDottedIPv4(wide, address))
        return false;
    const std::size_t length = address.family == sys::IpAddress::Family::v6 ? 16 : 4;
    const CERT_INFO& info = *server->pCertInfo;
    const PCERT_EXTENSION names =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
    CERT_ALT_NAME_INFO* decoded = nullptr;
    DWORD size = 0;
    if (names == nullptr || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME,
                                                 names->Value.pbData, names->Value.cbData,
                                                 CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return false;
    bool found = false;
    for (DWORD i = 0; i < decoded->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = decoded->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
                entry.IPAddress.cbData == length &&
                std::memcmp(entry.IPAddress.pbData, address.bytes.data(), length) == 0;
    }
    LocalFree(decoded);
    return found;
}

} // namespace

sys::Error JudgeServerCertificate(const ServerCertificate& certificate, std::time_t at) {
    std::vector<Der> anchors;
    if (certificate.chain.empty() || (!certificate.extraTrustFile.empty() &&
                                      !ReadPemCertificateFile(certificate.extraTrustFile, anchors)))
        return DWORD(CERT_E_UNTRUSTEDROOT);
    Store sent;
    const Certificate server = Server(certificate, anchors, sent);
    const Chain chain = server ? BuildChain(server.get(), sent.get(), at) : nullptr;
    if (!chain || !StoresAllow(*chain))
        return DWORD(CERT_E_UNTRUSTEDROOT);
    DWORD faults = chain->TrustStatus.dwErrorStatus & ~(revocationUnknown | notNested);
    // Untrusted only for want of a root in Windows' stores, and that root is the file's.
    const bool anchoredByFile =
        (faults & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0 && EndsInOneOf(*chain, anchors);
    if (anchoredByFile)
        faults &= ~DWORD(CERT_TRUST_IS_UNTRUSTED_ROOT);
    if ((faults & ~dateFaults) != 0)
        return DWORD(CERT_E_UNTRUSTEDROOT);
    const DWORD policy = SslPolicyError(chain.get(), certificate, anchoredByFile);
    if (policy == DWORD(CERT_E_CN_NO_MATCH) ||
        (policy == 0 && certificate.isAddress && !NamesAddress(server.get(), certificate.host)))
        return DWORD(CERT_E_CN_NO_MATCH);
    if (policy != 0)
        return DWORD(CERT_E_UNTRUSTEDROOT);
    return faults != 0 ? DWORD(CERT_E_EXPIRED) : 0;
}

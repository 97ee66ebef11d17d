#include "tls/pem_certificates.h"

#include "tls/openssl_start.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

using Der = std::vector<std::uint8_t>;

struct FreeItems {
    void operator()(STACK_OF(X509_INFO) * items) const {
        sk_X509_INFO_pop_free(items, X509_INFO_free);
    }
};
using Items = std::unique_ptr<STACK_OF(X509_INFO), FreeItems>;

// A file of trusted certificates as OpenSSL read it, and its certificates' DER.
struct Read {
    Items items;
    std::vector<Der> certificates;
};

// The PEM text in as OpenSSL reads a file of trusted certificates, with "" for a pass phrase so
// that an encrypted key in the file asks for none; false if a block cannot be read or none is a
// certificate.
bool ReadItems(BIO* in, Read& read) {
    read.items.reset(in ? PEM_X509_INFO_read_bio(in, nullptr, nullptr, const_cast<char*>(""))
                        : nullptr);
    bool fine = read.items != nullptr;
    for (int i = 0; fine && i < sk_X509_INFO_num(read.items.get()); ++i) {
        X509* certificate = sk_X509_INFO_value(read.items.get(), i)->x509;
        unsigned char* der = nullptr;
        const int length = certificate ? i2d_X509(certificate, &der) : 0;
        if (certificate && length > 0)
            read.certificates.emplace_back(der, der + length);
        fine = certificate == nullptr || length > 0;
        OPENSSL_free(der);
    }
    BIO_free(in);
    ERR_clear_error();
    return fine && !read.certificates.empty();
}

// What was kept of each file by its path. Files are few (one in chronex-sync): kept for good.
struct Kept {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Read>> files;
};

Kept& TheKept() {
    static Kept* const kept = new Kept; // never freed: judgements may run until the very end
    return *kept;
}

std::shared_ptr<const Read> KeptOf(const std::string& path) {
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    const auto found = kept.files.find(path);
    return found == kept.files.end() ? nullptr : found->second;
}

} // namespace

sys::Result KeepPemCertificates(const std::string& path, const std::string& text) {
    (void)StartOpenSsl(); // reading PEM needs none of what could fail there
    if (text.size() > INT_MAX)
        return err::invalidData;
    BIO* in = BIO_new_mem_buf(text.data(), int(text.size()));
    if (in == nullptr)
        return err::notEnoughMemory;
    auto read = std::make_shared<Read>();
    if (!ReadItems(in, *read))
        return err::invalidData;
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    kept.files[path] = std::move(read);
    return {};
}

bool ReadPemCertificateFile(const std::string& path, std::vector<Der>& certificates) {
    if (const std::shared_ptr<const Read> kept = KeptOf(path)) {
        certificates.insert(certificates.end(), kept->certificates.begin(),
                            kept->certificates.end());
        return true;
    }
    (void)StartOpenSsl();
    Read read;
    if (!ReadItems(BIO_new_file(path.c_str(), "r"), read))
        return false;
    certificates.insert(certificates.end(), read.certificates.begin(), read.certificates.end());
    return true;
}

bool AddPemCertificateFile(const std::string& path, X509_STORE* store) {
    const std::shared_ptr<const Read> kept = KeptOf(path);
    if (!kept)
        return X509_STORE_load_file(store, path.c_str()) == 1;
    // What X509_STORE_load_file adds of each item: its certificate and its revocation list.
    for (int i = 0; i < sk_X509_INFO_num(kept->items.get()); ++i) {
        const X509_INFO* item = sk_X509_INFO_value(kept->items.get(), i);
        if ((item->x509 && X509_STORE_add_cert(store, item->x509) != 1) ||
            (item->crl && X509_STORE_add_crl(store, item->crl) != 1))
            return false;
    }
    return true;
}

#include "tls/pem_certificates.h"

#include <climits>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// The certificates of the PEM text in, as OpenSSL reads a file of trusted certificates, with ""
// for a pass phrase so that an encrypted key in the file asks for none; false if a block cannot
// be read or none is a certificate.
bool ReadCertificates(BIO* in, std::vector<std::vector<std::uint8_t>>& certificates) {
    STACK_OF(X509_INFO)* items =
        in ? PEM_X509_INFO_read_bio(in, nullptr, nullptr, const_cast<char*>("")) : nullptr;
    bool read = items != nullptr;
    for (int i = 0; read && i < sk_X509_INFO_num(items); ++i) {
        X509* certificate = sk_X509_INFO_value(items, i)->x509;
        unsigned char* der = nullptr;
        const int length = certificate ? i2d_X509(certificate, &der) : 0;
        if (certificate && length > 0)
            certificates.emplace_back(der, der + length);
        read = certificate == nullptr || length > 0;
        OPENSSL_free(der);
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    BIO_free(in);
    ERR_clear_error();
    return read && !certificates.empty();
}

} // namespace

sys::Result CheckPemCertificates(const std::string& text) {
    if (text.size() > INT_MAX)
        return err::invalidData;
    BIO* in = BIO_new_mem_buf(text.data(), int(text.size()));
    if (in == nullptr)
        return err::notEnoughMemory;
    std::vector<std::vector<std::uint8_t>> certificates;
    return ReadCertificates(in, certificates) ? sys::Result() : sys::Result(err::invalidData);
}

bool ReadPemCertificateFile(const std::string& path,
                            std::vector<std::vector<std::uint8_t>>& certificates) {
    return ReadCertificates(BIO_new_file(path.c_str(), "r"), certificates);
}

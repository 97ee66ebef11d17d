#include "tls/openssl_start.h"

#include <cstdint>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

bool StartOpenSsl() {
    // The texts of OpenSSL's errors are never shown: a failure is reported by its number.
    constexpr std::uint64_t options = OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT |
                                      OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                                      OPENSSL_INIT_NO_LOAD_SSL_STRINGS;
    return OPENSSL_init_ssl(options, nullptr) == 1;
}

#include "tls/root_store.h"

#include <openssl/x509.h>

// The system's store as a directory of certificates named by their subjects' hashes, read only
// for the certificates a chain asks for: loading the whole bundle took most of a query's time.
// No environment variable moves it: the program holds the right to set the clock.
bool TrustSystemStore(SSL_CTX* context) {
    return SSL_CTX_load_verify_dir(context, X509_get_default_cert_dir()) == 1;
}

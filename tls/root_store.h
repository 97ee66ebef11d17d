// The system's trusted root certificates, given to an OpenSSL context: one file per system,
// picked at build time.
#pragma once

#include <openssl/ssl.h>

// false if the system's store cannot be read.
bool TrustSystemStore(SSL_CTX* context);

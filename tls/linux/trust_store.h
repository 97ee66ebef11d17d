// The store of trusted certificates that the process's judgements check chains against: the
// system's roots and those of a file besides them, built on first use and shared by every
// handshake and judgement, in any thread.
#pragma once

#include <memory>
#include <openssl/x509.h>
#include <string>

struct FreeStore {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using TrustStoreRef = std::unique_ptr<X509_STORE, FreeStore>;

// The store for the system's roots and those of extraTrustFile (none if empty), held by the
// caller until it lets go; nullptr if the store could not be made or the file read. The same
// store each time, until the system's trust changes (its folder of certificates), or a file
// not kept (KeepPemCertificates) changes, whereupon one is built again.
TrustStoreRef TrustStore(const std::string& extraTrustFile);

// Files of PEM certificates to trust besides the system's: whether one will do, what it holds,
// and what the key exchanges take from it, read once.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <openssl/types.h>
#include <string>
#include <vector>

// Done for text that OpenSSL reads as a file of trusted certificates and that holds at least
// one; err::invalidData for any other: no certificate, or a PEM block that cannot be read. Done,
// the certificates are kept as those of the file at path for the rest of the process: every key
// exchange and judgement that trusts that file takes them from here rather than reading it
// again. In the Linux programs it runs in the TLS module: err::modNotFound without it.
sys::Result KeepPemCertificates(const std::string& path, const std::string& text);

// The certificates of such a file, DER-encoded, read as OpenSSL reads a file of trusted
// certificates (or those kept of it); false if the file cannot be opened, a PEM block cannot be
// read, or it holds no certificate.
bool ReadPemCertificateFile(const std::string& path,
                            std::vector<std::vector<std::uint8_t>>& certificates);

// Adds what such a file holds to a store of trusted certificates as X509_STORE_load_file does:
// those kept of it, else the file read now. False where that fails.
bool AddPemCertificateFile(const std::string& path, X509_STORE* store);

// Files of PEM certificates to trust besides the system's: whether one will do, and what it
// holds.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <string>
#include <vector>

// Done for text that OpenSSL reads as a file of trusted certificates and that holds at least
// one; err::invalidData for any other: no certificate, or a PEM block that cannot be read. In
// the Linux programs it runs in the TLS module: err::modNotFound without it.
sys::Result CheckPemCertificates(const std::string& text);

// The certificates of such a file, DER-encoded, read as OpenSSL reads a file of trusted
// certificates; false if the file cannot be opened, a PEM block cannot be read, or it holds no
// certificate.
bool ReadPemCertificateFile(const std::string& path,
                            std::vector<std::vector<std::uint8_t>>& certificates);

// chronex-sync's check of --ca-file before anything is sent: a file that cannot be read, or
// that is not PEM certificates, is a command-line error rather than a failed key exchange.
#pragma once

#include <optional>
#include <string>

// Keeps the file readable for the runs that give root up before they read it
// (sys::KeepReadable): from then on it is read from what was kept. Once, before that.
void KeepTrustFileReadable(const std::string& path);
// Where the file of that path is read from: what was kept of it, or the path itself.
std::string TrustFileToRead(const std::string& path);

// What is wrong with the file, as the command-line error's reason; nothing if it will do.
// The certificates are read as the key exchange will read them, and kept for its handshakes
// and judgements, which do not read the file again (tls/pem_certificates.h); on Linux that
// needs the TLS module, and without it the key exchange reports the module missing.
std::optional<std::string> TrustFileProblem(const std::string& path);

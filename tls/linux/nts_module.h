// On Linux the TLS library is loaded only when authenticated time is asked for: the programs
// reach the key exchange, and the file of certificates it trusts, through the module
// chronex-nts.so, so that every other run starts without OpenSSL.
#pragma once

#include "tls/nts_query.h"
#include "tls/pem_certificates.h"

// The module's exports, each giving its error number (0 when it succeeded): PrepareNtsQueries
using NtsModuleEntry = sys::Error (*)(const NtsKeServer& server, std::uint32_t timeoutMs,
                                      NtsSession& session);
inline constexpr char ntsModuleEntryName[] = "ChronexPrepareNtsQueries";
// and KeepPemCertificates.
using PemKeepEntry = sys::Error (*)(const std::string& path, const std::string& text);
inline constexpr char pemKeepEntryName[] = "ChronexKeepPemCertificates";

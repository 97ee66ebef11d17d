// On Linux the TLS library is loaded only when authenticated time is asked for: the programs
// reach the key exchange through one function of the module chronex-nts.so, so that every other
// run starts without OpenSSL.
#pragma once

#include "tls/nts_query.h"

// The module's one export: PrepareNtsQueries, with the last error returned (ERROR_SUCCESS when
// it succeeded), since the module keeps a last-error value of its own.
using NtsModuleEntry = DWORD (*)(const NtsKeServer& server, DWORD timeoutMs,
                                 std::vector<NtsQuery>& queries, std::string& subject);
inline constexpr char ntsModuleEntryName[] = "ChronexPrepareNtsQueries";

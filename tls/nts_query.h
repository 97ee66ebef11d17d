// The road to an NTS-authenticated exchange: the key exchange, then the query it allows.
#pragma once

#include "sntp/client.h"
#include "tls/nts_ke_session.h"

// Runs the key exchange with the server (timeoutMs at most) and fills query: the NTP server
// and port it named (the key exchange's host and 123 if it named none), its first cookie, and
// the AEAD under the exported keys. subject: the server certificate's subject. FALSE with the
// last error as NtsKeyExchange leaves it; ERROR_NOT_SUPPORTED where this build has no TLS.
BOOL PrepareNtsQuery(const NtsKeServer& server, DWORD timeoutMs, NtsQuery& query,
                     std::string& subject);

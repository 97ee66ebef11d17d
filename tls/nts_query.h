// The road to an NTS-authenticated exchange: the key exchange, then the queries it allows.
#pragma once

#include "sntp/client.h"
#include "tls/nts_ke_session.h"

#include <vector>

// Runs the key exchange with the server (timeoutMs at most) and fills queries, one for each
// cookie the server gave, in its order: the NTP server and port it named (the key exchange's
// host and 123 if it named none), the cookie, and the AEAD under the exported keys. Each
// cookie is for one request. subject: the server certificate's subject. FALSE with the last
// error as NtsKeyExchange leaves it.
BOOL PrepareNtsQueries(const NtsKeServer& server, DWORD timeoutMs, std::vector<NtsQuery>& queries,
                       std::string& subject);
// The same, keeping the first cookie's query alone.
inline BOOL PrepareNtsQuery(const NtsKeServer& server, DWORD timeoutMs, NtsQuery& query,
                            std::string& subject) {
    std::vector<NtsQuery> queries;
    if (!PrepareNtsQueries(server, timeoutMs, queries, subject))
        return FALSE;
    query = std::move(queries.front());
    return TRUE;
}

// The road to an NTS-authenticated exchange: the key exchange, then the queries it allows.
#pragma once

#include "sntp/client.h"
#include "tls/nts_ke_session.h"

#include <vector>

// What a key exchange leaves for the exchanges that follow it.
struct NtsSession {
    std::vector<NtsQuery> queries;      // one a cookie, in the server's order
    std::string subject;                // the server certificate's subject
    sys::IpAddress keAddress;           // where the key exchange was made (or was to be)
    Awaited awaited = Awaited::Nothing; // after a failure: what did not answer in time, if any
};

// Makes authenticated time ready before the program gives root up, so that what it needs is
// at hand for the unprivileged user it becomes: on Linux the TLS module is loaded now.
void PrepareNts();

// Finds the key exchange's host (unless its address is given), runs the key exchange and finds
// the NTP server it named, all within timeoutMs, and fills one query for each cookie the server
// gave: the address of that NTP server and the port it named (the key exchange's own address
// and 123 if it named none), the cookie, and the AEAD under the exported keys. Each name is
// looked up once, so that every query goes where the key exchange meant. Each cookie is for
// one request. With server.leaveDatesOpen, a certificate wrong in its dates alone passes, and
// each query carries the judgement of it at another time (judgeAt) and whether its dates failed
// at the clock's time; otherwise that fails with err::certExpired. A failure is
// NtsKeyExchange's, or the lookup's.
sys::Result PrepareNtsQueries(const NtsKeServer& server, std::uint32_t timeoutMs,
                              NtsSession& session);
// The same, keeping the first cookie's query alone.
inline sys::Result PrepareNtsQuery(const NtsKeServer& server, std::uint32_t timeoutMs,
                                   NtsQuery& query, std::string& subject) {
    NtsSession session;
    if (const sys::Result prepared = PrepareNtsQueries(server, timeoutMs, session); !prepared)
        return prepared;
    query = std::move(session.queries.front());
    subject = std::move(session.subject);
    return {};
}

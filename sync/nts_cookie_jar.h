// The cookies of an NTS key exchange kept for the next synchronisations of the same server
// (RFC 8915, section 5.7): those the key exchange gave that no request has used yet, and the
// new ones that the authenticated replies carried. Each goes with the keys and the NTP server's
// address of its key exchange, and is sent once. Whatever the jar lets go is wiped: each
// cookie's memory, and the keys once the last cookie of their key exchange has gone.
#pragma once

#include "sntp/client.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A key exchange: done with one query a cookie, or the reason it failed.
using NtsKeyExchangeCall = std::function<sys::Result(std::vector<NtsQuery>& queries)>;
// A further check of an authenticated answer and the query it answered (a far-off clock's):
// a failure, with its reason, refuses it.
using NtsAnswerCheck =
    std::function<sys::Result(const NtsQuery& query, const SNTPResponse& response)>;

class NtsCookieJar {
public:
    NtsCookieJar() = default;
    // An empty jar for server, the name as typed and trimmed.
    explicit NtsCookieJar(std::wstring server) : m_server(std::move(server)) {}

    const std::wstring& Server() const { return m_server; }
    std::size_t Count() const { return m_queries.size(); }

    // One authenticated exchange with the next cookie, after keyExchange when the jar is empty;
    // the reply's new cookies join the jar. Any failure after the key exchange (no reply, none
    // that authenticates, or one that check refuses) drops every cookie, so that the next
    // exchange begins with a new key exchange.
    sys::Result Query(const NtsKeyExchangeCall& keyExchange, const CSNTPClient& client,
                      SNTPResponse& response, const NtsAnswerCheck& check = {});

    // The next query, its cookie taken out of the jar; false when none is left.
    bool Take(NtsQuery& query);
    // Cookies that came with a reply to used, for the same keys, address and certificate; the
    // jar holds at most ntsMaxCookies, as a key exchange gives.
    void Add(const NtsQuery& used, NtsCookies cookies);
    void Drop() { m_queries.clear(); }

private:
    std::wstring m_server;
    std::vector<NtsQuery> m_queries;
};

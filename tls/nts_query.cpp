#include "tls/nts_query.h"

#include "tls/aead.h"

BOOL PrepareNtsQueries(const NtsKeServer& server, DWORD timeoutMs, std::vector<NtsQuery>& queries,
                       std::string& subject) {
    NtsKeAgreement agreement;
    NtsKeys keys;
    if (!NtsKeyExchange(server, timeoutMs, agreement, keys, subject))
        return FALSE;
    NtsQuery query;
    query.server = agreement.server.empty()
                       ? server.host
                       : std::wstring(agreement.server.begin(), agreement.server.end());
    query.port = agreement.port;
    query.seal = [c2s = keys.c2s](NtsBytes associated, NtsBytes nonce,
                                  std::vector<std::uint8_t>& sealed) {
        return aead::SivSeal(c2s, {associated, nonce}, {}, sealed);
    };
    query.open = [s2c = keys.s2c](NtsBytes associated, NtsBytes nonce, NtsBytes sealed) {
        // The server's new cookies are not taken: a key exchange gives as many as are used.
        std::vector<std::uint8_t> plaintext;
        return aead::SivOpen(s2c, {associated, nonce}, sealed, plaintext);
    };
    queries.clear();
    for (std::vector<std::uint8_t>& cookie : agreement.cookies) {
        query.cookie = std::move(cookie);
        queries.push_back(query);
    }
    return TRUE;
}

#include "tls/nts_query.h"

#include "tls/aead.h"

BOOL PrepareNtsQuery(const NtsKeServer& server, DWORD timeoutMs, NtsQuery& query,
                     std::string& subject) {
    NtsKeAgreement agreement;
    NtsKeys keys;
    if (!NtsKeyExchange(server, timeoutMs, agreement, keys, subject))
        return FALSE;
    query.server = agreement.server.empty()
                       ? server.host
                       : std::wstring(agreement.server.begin(), agreement.server.end());
    query.port = agreement.port;
    query.cookie = agreement.cookies.front();
    query.seal = [c2s = keys.c2s](NtsBytes associated, NtsBytes nonce,
                                  std::vector<std::uint8_t>& sealed) {
        return aead::SivSeal(c2s, {associated, nonce}, {}, sealed);
    };
    query.open = [s2c = keys.s2c](NtsBytes associated, NtsBytes nonce, NtsBytes sealed) {
        std::vector<std::uint8_t> plaintext; // the server's new cookies, of no use to one query
        return aead::SivOpen(s2c, {associated, nonce}, sealed, plaintext);
    };
    return TRUE;
}

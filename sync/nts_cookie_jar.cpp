#include "sync/nts_cookie_jar.h"

#include "sntp/nts_ke.h"

sys::Result NtsCookieJar::Query(const NtsKeyExchangeCall& keyExchange, const CSNTPClient& client,
                                SNTPResponse& response, const NtsAnswerCheck& check) {
    if (m_queries.empty()) {
        if (const sys::Result exchanged = keyExchange(m_queries); !exchanged)
            return exchanged;
    }
    NtsQuery query;
    if (!Take(query))
        return err::invalidData; // a key exchange that gave no cookie
    NtsCookies fresh;
    sys::Result answered = client.QueryServerNts(query, response, &fresh);
    if (answered && check)
        answered = check(query, response);
    if (!answered) {
        Drop();
        return answered;
    }
    Add(query, std::move(fresh));
    return {};
}

bool NtsCookieJar::Take(NtsQuery& query) {
    if (m_queries.empty())
        return false;
    query = std::move(m_queries.front());
    m_queries.erase(m_queries.begin());
    return true;
}

void NtsCookieJar::Add(const NtsQuery& used, NtsCookies cookies) {
    for (SecretBytes& cookie : cookies) {
        if (m_queries.size() >= ntsMaxCookies)
            break;
        NtsQuery next{used.address,     used.port,     {}, used.seal, used.open, used.judgeAt,
                      used.datesFailed, used.keAddress};
        next.cookie = std::move(cookie);
        m_queries.push_back(std::move(next));
    }
}

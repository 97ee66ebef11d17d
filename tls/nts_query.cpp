#include "tls/nts_query.h"

#include "tls/aead.h"
#include "tls/certificate_judge.h"

#include <memory>

namespace {

// The key exchange within the time left, its time-out marked as the key exchange's.
sys::Result KeyExchange(const NtsKeServer& server, Deadline deadline, NtsKeAgreement& agreement,
                        NtsKeys& keys, NtsSession& session, OpenDates* dates) {
    const sys::Result exchanged = NtsKeyExchange(server, MsLeft(deadline), agreement, keys,
                                                 session.subject, dates, &session.keAddress);
    if (exchanged.error() == err::timedOut)
        session.awaited = Awaited::KeyExchange;
    return exchanged;
}

// Where the NTP requests go: the key exchange's own address, or the server it named, looked up:
// the first of its addresses the system can route to, the same for every query of the exchange.
sys::Result NtpAddress(const NtsKeAgreement& agreement, Deadline deadline, NtsSession& session,
                       sys::IpAddress& address) {
    address = session.keAddress;
    if (agreement.server.empty())
        return {};
    std::vector<sys::IpAddress> addresses;
    if (const sys::Result found =
            ResolveBy(std::wstring(agreement.server.begin(), agreement.server.end()), deadline,
                      addresses, session.awaited);
        !found)
        return found;
    CSNTPSocket reach;
    if (const sys::Result reached = reach.ConnectTo(addresses, agreement.port); !reached)
        return reached;
    address = reach.PeerAddress();
    return {};
}

} // namespace

sys::Result PrepareNtsQueries(const NtsKeServer& server, std::uint32_t timeoutMs,
                              NtsSession& session) {
    const Deadline deadline = DeadlineIn(timeoutMs);
    session = NtsSession{};
    NtsKeServer ke = server;
    if (ke.addresses.empty()) {
        if (const sys::Result found = ResolveBy(ke.host, deadline, ke.addresses, session.awaited);
            !found)
            return found;
    }
    session.keAddress = ke.addresses.front();
    NtsKeAgreement agreement;
    // One copy of the keys for all the queries, wiped when the last of them goes.
    const auto keys = std::make_shared<NtsKeys>();
    OpenDates dates;
    NtsQuery query;
    if (const sys::Result exchanged = KeyExchange(ke, deadline, agreement, *keys, session,
                                                  ke.leaveDatesOpen ? &dates : nullptr);
        !exchanged)
        return exchanged;
    if (const sys::Result found = NtpAddress(agreement, deadline, session, query.address); !found)
        return found;
    if (ke.leaveDatesOpen) {
        // Judged here, in the TLS layer, whoever asks.
        query.judgeAt = [certificate = std::move(dates.certificate)](std::time_t at) {
            return JudgeServerCertificate(certificate, at);
        };
        query.datesFailed = dates.wrongAtClock;
    }
    query.port = agreement.port;
    query.keAddress = session.keAddress;
    query.seal = [keys](NtsBytes associated, NtsBytes nonce, std::vector<std::uint8_t>& sealed) {
        return aead::SivSeal(keys->c2s, {associated, nonce}, {}, sealed);
    };
    query.open = [keys](NtsBytes associated, NtsBytes nonce, NtsBytes sealed,
                        SecretBytes& plaintext) {
        return aead::SivOpen(keys->s2c, {associated, nonce}, sealed, plaintext);
    };
    for (SecretBytes& cookie : agreement.cookies) {
        session.queries.push_back(query);
        session.queries.back().cookie = std::move(cookie);
    }
    return {};
}

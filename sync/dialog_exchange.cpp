#include "sync/dialog_exchange.h"

#include "sync/exchange_apart.h"
#include "sync/nts_cookie_jar.h"
#include "sync/status_text.h"
#include "tls/far_clock.h"
#include "tls/nts_query.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The client's time limit for each step; the child's for a whole run also covers the key
// exchange and query of each witness a far-off clock asks, and the child's start.
constexpr std::uint32_t stepMs = CSNTPClient{}.m_timeoutMs;
constexpr std::uint32_t runLimitMs = stepMs * (2 + 2 * listedWitnessesAsked) + 10000;

// Authenticated time: a query with a kept cookie, or when none is left the key exchange with the
// server, its certificate checked against the system's trust store, and then the query, each
// within the client's time limit; from a clock too far off for the certificate, checked at the
// server's time and by witnesses. Never plain time instead: a failure is the failure of either,
// with its number.
sys::Result QueryWithNts(const std::wstring& server, NtsCookieJar& cookies,
                         SNTPResponse& response) {
    const CSNTPClient client;
    const NtsKeServer ke{server, ntsKePort, sys::ExtraTrustFile(), true};
    const auto keyExchange = [&](std::vector<NtsQuery>& queries) {
        NtsSession session; // its subject unused: the ticked box tells the user who was asked
        const sys::Result prepared = PrepareNtsQueries(ke, client.m_timeoutMs, session);
        queries = std::move(session.queries);
        return prepared;
    };
    const auto checked = [&](const NtsQuery& query, const SNTPResponse& answer) {
        int witnesses = 0; // the status texts are the same either way
        return CheckedFromAnyClock(query, answer, ListedWitnesses(ke, sys::WitnessServers()),
                                   client, witnesses);
    };
    return cookies.Query(keyExchange, client, response, checked);
}

// The cookies of the last authenticated run, in the process that serves the runs.
struct Kept {
    std::mutex mutex;
    NtsCookieJar cookies;
};

Kept& TheKept() {
    static Kept kept;
    return kept;
}

// The kept cookies, for a run that may use them; any other run drops them and starts a jar of
// its own.
NtsCookieJar TakeCookies(const DialogRequest& run) {
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    NtsCookieJar cookies = std::exchange(kept.cookies, NtsCookieJar());
    if (!run.nts || !run.keepCookies || cookies.Server() != run.server)
        return NtsCookieJar(run.server);
    return cookies;
}

void KeepCookies(NtsCookieJar cookies) {
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.cookies = std::move(cookies);
}

} // namespace

std::wstring SynchroniseFromDialog(const std::wstring& server, bool nts, bool keepCookies,
                                   KissCode* kiss) {
    return SynchroniseApart(ServeDialogExchange,
                            DialogRequestBytes(DialogRequest{server, nts, keepCookies}), runLimitMs,
                            kiss);
}

std::optional<std::wstring> KissMemory::Refusal(const std::wstring& server) {
    if (server != m_server) {
        m_server = server;
        m_kiss = KissCode::none;
    }
    if (m_kiss == KissCode::none)
        return std::nullopt;
    if (m_kiss == KissCode::rate)
        m_kiss = KissCode::none;
    return RetrieveFailureText(replyRefusedError);
}

void KissMemory::Heard(const std::wstring& server, KissCode kiss) {
    m_server = server;
    m_kiss = kiss;
}

void ServeDialogExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer) {
    DialogRequest run;
    if (!ReadDialogRequest(request, run)) {
        WriteApartAnswer(err::invalidParameter, 0, answer);
        return;
    }
    NtsCookieJar cookies = TakeCookies(run);
    SNTPResponse response{};
    const sys::Result queried = run.nts ? QueryWithNts(run.server, cookies, response)
                                        : CSNTPClient().QueryServer(run.server, response);
    if (run.nts)
        KeepCookies(std::move(cookies));
    WriteApartAnswer(queried, response.localClockOffset, answer, response.kiss);
}

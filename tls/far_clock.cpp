#include "tls/far_clock.h"

#include "platform/calendar.h"
#include "tls/nts_query.h"
#include "tls/registrable_domain.h"
#include "version.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <span>
#include <system_error>
#include <thread>

namespace {

// A certificate's key that expired long ago must not drag the clock back before the release.
constexpr std::time_t releaseTime = CHRONEX_RELEASE_TIME;

// 1970-01-01 00:00:00 in NTP's count, which the clock reads as era 0.
constexpr CSNTPTimestamp unixEpoch(2208988800u, 0);

// The server's time as this clock's reading at the reply's arrival, moved by the offset.
CSNTPTimestamp TimeAtArrival(const SNTPResponse& response) {
    return response.destinationTime.AddSeconds(response.localClockOffset);
}

std::wstring Lower(const std::wstring& name) {
    std::wstring lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(std::wint_t(c))); });
    return lower;
}

// Dotted, or any IPv6 form (no name holds a colon).
bool IsAddress(const std::wstring& name) {
    return name.find_first_not_of(L"0123456789.") == std::wstring::npos ||
           name.find(L':') != std::wstring::npos;
}

// The last two labels of a name, or the whole name where it has no more.
std::wstring LastTwoLabels(const std::wstring& name) {
    const std::size_t last = name.rfind(L'.');
    const std::size_t before =
        last == std::wstring::npos || last == 0 ? std::wstring::npos : name.rfind(L'.', last - 1);
    return before == std::wstring::npos ? name : name.substr(before + 1);
}

// Who runs a server, as far as its name tells: its registrable domain, or where the system's
// list cannot tell (or the name is not plain ASCII) its last two labels; an address is its own.
std::wstring Operator(const std::wstring& name) {
    std::wstring lower = Lower(name);
    if (!lower.empty() && lower.back() == L'.')
        lower.pop_back(); // the root's dot names no other domain
    if (IsAddress(lower))
        return lower;
    if (std::all_of(lower.begin(), lower.end(), [](wchar_t c) { return c > 0 && c < 0x80; })) {
        const std::string domain = RegistrableDomain(std::string(lower.begin(), lower.end()));
        if (!domain.empty())
            return std::wstring(domain.begin(), domain.end());
    }
    return LastTwoLabels(lower);
}

// Whether none of an exchange's addresses (none where not known) is among those taken.
bool AddressesFree(const std::vector<sys::IpAddress>& taken, const sys::IpAddress& keAddress,
                   const sys::IpAddress& ntpAddress) {
    const auto isTaken = [&taken](const sys::IpAddress& a) {
        return a && std::find(taken.begin(), taken.end(), a) != taken.end();
    };
    return !isTaken(keAddress) && !isTaken(ntpAddress);
}

// The candidates in order, each on its own key, but none with the server's key, nor two alike.
std::vector<NtsKeServer> Distinct(const NtsKeServer& server, std::vector<NtsKeServer> candidates,
                                  std::wstring (*key)(const std::wstring&)) {
    std::vector<std::wstring> taken = {key(server.host)};
    std::vector<NtsKeServer> witnesses;
    for (NtsKeServer& candidate : candidates) {
        const std::wstring k = key(candidate.host);
        if (std::find(taken.begin(), taken.end(), k) != taken.end())
            continue;
        taken.push_back(k);
        candidate.extraTrustFile = server.extraTrustFile;
        witnesses.push_back(std::move(candidate));
    }
    return witnesses;
}

// A witness's answer as its ask left it.
struct WitnessAnswer {
    sys::Result result;
    NtsQuery query;
    SNTPResponse response{};
};

// Asks the witnesses at once, each on a thread of its own (on this one where no thread is to be
// had), and waits for every answer: a far-off clock's check takes as long as its slowest witness,
// not as all of them together.
std::vector<WitnessAnswer> AskAtOnce(std::span<const NtsKeServer> witnesses, const AskNts& ask) {
    std::vector<WitnessAnswer> answers(witnesses.size());
    std::vector<std::thread> asking;
    for (std::size_t i = 0; i < witnesses.size(); ++i) {
        const auto askOne = [&witnesses, &ask, &answers, i] {
            answers[i].result = ask(witnesses[i], answers[i].query, answers[i].response);
        };
        try {
            asking.emplace_back(askOne);
        } catch (const std::system_error&) {
            askOne();
        }
    }
    for (std::thread& thread : asking)
        thread.join();
    return answers;
}

// Whether a witness's answer counts: it answered, at addresses not taken, with a time that
// stands on its own and agrees with the server's.
bool Counts(const WitnessAnswer& told, const SNTPResponse& response,
            const std::vector<sys::IpAddress>& taken) {
    return told.result && AddressesFree(taken, told.query.keAddress, told.query.address) &&
           ValidAtItsTime(told.query, told.response) && TimesAgree(response, told.response);
}

} // namespace

std::time_t ServerTime(const SNTPResponse& response) {
    // Rounded down, by hand: floor would be the programs' one call into the maths library,
    // whose loading every start would pay for.
    const double seconds = CSNTPTimestamp::ClockDifference(TimeAtArrival(response), unixEpoch);
    const auto whole = std::time_t(seconds);
    return double(whole) > seconds ? whole - 1 : whole;
}

bool TimesAgree(const SNTPResponse& a, const SNTPResponse& b) {
    // The two servers' times less this clock's time between the two arrivals.
    const double apart = CSNTPTimestamp::Difference(TimeAtArrival(b), TimeAtArrival(a)) -
                         CSNTPTimestamp::Difference(b.destinationTime, a.destinationTime);
    return std::abs(apart) <= 1.0 + a.roundTripDelay / 2 + b.roundTripDelay / 2;
}

bool ValidAtItsTime(const NtsQuery& query, const SNTPResponse& response) {
    const std::time_t at = ServerTime(response);
    return at >= releaseTime && query.judgeAt && query.judgeAt(at) == 0;
}

sys::Result AskNtsDatesOpen(const NtsKeServer& server, const CSNTPClient& client, NtsQuery& query,
                            SNTPResponse& response) {
    NtsKeServer open = server;
    open.leaveDatesOpen = true;
    NtsSession session;
    const sys::Result prepared = PrepareNtsQueries(open, client.m_timeoutMs, session);
    if (!prepared)
        return prepared;
    query = std::move(session.queries.front());
    return client.QueryServerNts(query, response);
}

sys::Result TimeWitnessed(const NtsQuery& query, const SNTPResponse& response,
                          const std::vector<NtsKeServer>& witnesses, const AskNts& ask,
                          int& agreed) {
    agreed = 0;
    if (!ValidAtItsTime(query, response))
        return err::certExpired;
    // The addresses asked, the server's and those of each witness that counted: a witness
    // behind another's address is that one again, whatever its name.
    std::vector<sys::IpAddress> taken = {query.keAddress, query.address};
    // As many asked at once as are still needed, and their answers judged in the list's order,
    // so that the same witnesses are asked and the same count as one by one.
    const std::span<const NtsKeServer> all(witnesses);
    for (std::size_t next = 0; agreed < witnessesNeeded && next < all.size();) {
        const std::size_t batch =
            std::min(std::size_t(witnessesNeeded - agreed), all.size() - next);
        for (const WitnessAnswer& told : AskAtOnce(all.subspan(next, batch), ask)) {
            if (!Counts(told, response, taken))
                continue;
            taken.insert(taken.end(), {told.query.keAddress, told.query.address});
            ++agreed;
        }
        next += batch;
    }
    return agreed == witnessesNeeded ? sys::Result() : sys::Result(err::certExpired);
}

sys::Result TimeWitnessed(const NtsQuery& query, const SNTPResponse& response,
                          const std::vector<NtsKeServer>& witnesses, const CSNTPClient& client,
                          int& agreed) {
    return TimeWitnessed(
        query, response, witnesses,
        [&client](const NtsKeServer& witness, NtsQuery& witnessQuery, SNTPResponse& told) {
            return AskNtsDatesOpen(witness, client, witnessQuery, told);
        },
        agreed);
}

std::vector<NtsKeServer> NamedWitnesses(const NtsKeServer& server,
                                        const std::vector<NtsKeServer>& named) {
    return Distinct(server, named, Lower);
}

std::vector<NtsKeServer> ListedWitnesses(const NtsKeServer& server,
                                         const std::vector<std::wstring>& list) {
    std::vector<NtsKeServer> candidates;
    for (const std::wstring& host : list)
        candidates.push_back(NtsKeServer{host, ntsKePort, {}, false});
    std::vector<NtsKeServer> witnesses = Distinct(server, std::move(candidates), Operator);
    if (witnesses.size() > listedWitnessesAsked)
        witnesses.resize(listedWitnessesAsked);
    return witnesses;
}

sys::Result QueryNtsFromAnyClock(const NtsKeServer& server, const CSNTPClient& client,
                                 const std::vector<NtsKeServer>& witnesses, SNTPResponse& response,
                                 int& agreed) {
    agreed = 0;
    NtsQuery query;
    if (const sys::Result asked = AskNtsDatesOpen(server, client, query, response); !asked)
        return asked;
    return CheckedFromAnyClock(query, response, witnesses, client, agreed);
}

sys::Result CheckedFromAnyClock(const NtsQuery& query, const SNTPResponse& response,
                                const std::vector<NtsKeServer>& witnesses,
                                const CSNTPClient& client, int& agreed) {
    agreed = 0;
    if (!query.datesFailed)
        return {};
    if (query.judgeAt && query.judgeAt(std::time_t(sys::ClockSecondsSince1970())) == 0)
        return {};
    return TimeWitnessed(query, response, witnesses, client, agreed);
}

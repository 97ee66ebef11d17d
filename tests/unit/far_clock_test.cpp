// The rule by which a far-off clock takes authenticated time, on exchanges made up here: the
// server's time as the clock would be set, when two times agree, which witnesses are asked, how
// many at once, and what counts: of the list, one server of each operator; of those asked, only
// those at addresses of their own.
#include "res/public_nts_servers.h"
#include "tls/far_clock.h"
#include "version.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr double unixToNtp = 2208988800.0;
constexpr double day = 86400.0;
constexpr double release = double(CHRONEX_RELEASE_TIME);

// An exchange whose reply arrived at `arrival` by this clock (seconds since 1970), measuring
// `offset` and `delay`.
SNTPResponse Told(double arrival, double offset, double delay = 0.0) {
    SNTPResponse r{};
    r.destinationTime = CSNTPTimestamp(0u, 0u).AddSeconds(arrival + unixToNtp);
    r.localClockOffset = offset;
    r.roundTripDelay = delay;
    return r;
}

TEST(FarClockTest, TheServersTimeIsTheArrivalMovedByTheOffsetAsTheClockWouldBeSet) {
    const struct {
        const char* what;
        double arrival;
        double offset;
        std::time_t time;
    } cases[] = {
        {"a clock at 2000", 946684800.0, 851990400.25, 1798675200},
        {"a clock ahead", 1800000000.0, -17280000.0, 1782720000},
        {"half a second back floors", 1800000000.0, -0.5, 1799999999},
        // 2036-02-07 06:28:16 ends NTP's era 0: a time past it is era 1's, not 1900's.
        {"a server past 2036", 2085000000.0, 17280000.0, 2102280000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.time, ServerTime(Told(c.arrival, c.offset)));
    }
}

TEST(FarClockTest, TimesAgreeWithinASecondWidenedByHalfEachDelay) {
    const double at = 1800000000.0;
    const struct {
        const char* what;
        SNTPResponse witness;
        double serverDelay;
        bool agree;
    } cases[] = {
        {"the same time, told 3 s later by this clock", Told(at + 3, 100.0), 0.0, true},
        {"0.99 s ahead", Told(at + 3, 100.99), 0.0, true},
        {"1.01 s ahead", Told(at + 3, 101.01), 0.0, false},
        {"0.99 s behind", Told(at - 3, 99.01), 0.0, true},
        {"1.01 s behind", Told(at - 3, 98.99), 0.0, false},
        {"1.29 s with delays of 0.4 and 0.2 s", Told(at, 101.29, 0.2), 0.4, true},
        {"1.31 s with delays of 0.4 and 0.2 s", Told(at, 101.31, 0.2), 0.4, false},
        {"-1.31 s with delays of 0.4 and 0.2 s", Told(at, 98.69, 0.2), 0.4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SNTPResponse server = Told(at, 100.0, c.serverDelay);
        EXPECT_EQ(c.agree, TimesAgree(server, c.witness));
        EXPECT_EQ(c.agree, TimesAgree(c.witness, server));
    }
}

// A witness as the made-up asking answers for it.
struct Witness {
    bool answers = true;
    double apart = 0.0;     // its time less the server's, in seconds
    sys::Error verdict = 0; // its certificate's judgement at its own time
    // Where its key exchange and its NTP server are (0: not known).
    std::uint32_t keAddress = 0;
    std::uint32_t ntpAddress = 0;
};

// Where the server's key exchange and NTP server are (0: not known).
struct ServerAt {
    std::uint32_t keAddress = 0;
    std::uint32_t ntpAddress = 0;
};

struct Outcome {
    bool accepted = false;
    sys::Error error = 0;
    int agreed = -1;
    std::vector<std::wstring> asked;
    std::vector<std::time_t> judgedAt; // the server's own judgement's time
};

// An address of the scripts (0: unknown).
sys::IpAddress At(std::uint32_t address) {
    return address == 0 ? sys::IpAddress() : sys::IPv4Address(address);
}

// The check of a server whose time T is `time` (seconds since 1970), its certificate judged
// `verdict` at T, against witnesses named w0, w1, ... in order; during, if given, runs inside
// each witness's ask, with its index.
Outcome Check(double time, sys::Error verdict, const std::vector<Witness>& witnesses,
              ServerAt serverAt = {}, const std::function<void(std::size_t)>& during = {}) {
    Outcome outcome;
    std::mutex asking; // the asks run at once
    NtsQuery query;
    query.address = At(serverAt.ntpAddress);
    query.keAddress = At(serverAt.keAddress);
    query.judgeAt = [&outcome, verdict](std::time_t at) {
        outcome.judgedAt.push_back(at);
        return verdict;
    };
    const SNTPResponse server = Told(time - 5 * day, 5 * day);
    std::vector<NtsKeServer> servers;
    for (std::size_t i = 0; i < witnesses.size(); ++i)
        servers.push_back({L"w" + std::to_wstring(i), ntsKePort, {}, true});
    const AskNts ask = [&](const NtsKeServer& w, NtsQuery& q, SNTPResponse& r) {
        const std::size_t index = std::stoul(w.host.substr(1));
        {
            const std::lock_guard lock(asking);
            outcome.asked.push_back(w.host);
        }
        if (during)
            during(index);
        const Witness& script = witnesses[index];
        const sys::Error witnessVerdict = script.verdict;
        q.judgeAt = [witnessVerdict](std::time_t) { return witnessVerdict; };
        q.address = At(script.ntpAddress);
        q.keAddress = At(script.keAddress);
        r = Told(time - 5 * day, 5 * day + script.apart);
        return script.answers ? sys::Result() : sys::Result(err::connectionRefused);
    };
    const sys::Result witnessed = TimeWitnessed(query, server, servers, ask, outcome.agreed);
    outcome.accepted = bool(witnessed);
    outcome.error = witnessed.error();
    // Those asked at once come in any order.
    std::sort(outcome.asked.begin(), outcome.asked.end());
    return outcome;
}

TEST(FarClockTest, WitnessesAreAskedInOrderUntilTwoAgree) {
    const double t = release + 30 * day;
    const sys::Error expired = err::certExpired;
    const Witness agrees{};
    const Witness silent{false};
    const Witness liar{true, 5.0};
    const Witness slightlyOff{true, 0.9};
    const Witness outOfDate{true, 0.0, expired};
    const struct {
        const char* what;
        double time;
        sys::Error verdict;
        std::vector<Witness> witnesses;
        bool accepted;
        int agreed;
        std::size_t asked;
    } cases[] = {
        {"two agree", t, 0, {agrees, slightlyOff}, true, 2, 2},
        {"the third is not asked", t, 0, {agrees, agrees, agrees}, true, 2, 2},
        {"past those that fail, lie or are out of date",
         t,
         0,
         {silent, liar, agrees, outOfDate, agrees},
         true,
         2,
         5},
        {"one agrees, one lies", t, 0, {agrees, liar}, false, 1, 2},
        {"one agrees, one out of date at its own time", t, 0, {outOfDate, agrees}, false, 1, 2},
        {"none answers", t, 0, {silent, silent, silent}, false, 0, 3},
        {"no witness", t, 0, {}, false, 0, 0},
        {"the server's certificate not valid at its time",
         t,
         expired,
         {agrees, agrees},
         false,
         0,
         0},
        {"the server's time before the release", release - 1, 0, {agrees, agrees}, false, 0, 0},
        // All agree with the server, 0.5 s after the release; one tells a time before it.
        {"a witness's time before the release",
         release + 0.5,
         0,
         {agrees, Witness{true, -0.8}, agrees},
         true,
         2,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Check(c.time, c.verdict, c.witnesses);
        EXPECT_EQ(c.accepted, o.accepted);
        EXPECT_EQ(c.agreed, o.agreed);
        EXPECT_EQ(c.asked, o.asked.size());
        for (std::size_t i = 0; i < o.asked.size(); ++i)
            EXPECT_EQ(L"w" + std::to_wstring(i), o.asked[i]);
        if (!c.accepted) {
            EXPECT_EQ(expired, o.error);
        }
        // Judged at its own time, never at this clock's.
        if (c.time >= release) {
            ASSERT_EQ(1u, o.judgedAt.size());
            EXPECT_EQ(std::time_t(c.time), o.judgedAt[0]);
        }
    }
}

// The scripted asks as they come and go. Each waits until all those meant to be asked with it
// have come, for 10 s at most (threads start far sooner even on a busy machine), so that asks
// made one after another fail the test rather than hang it.
class Gathering {
public:
    // Each batch's end: the witnesses before the first end asked at once, then those before the
    // next, and so on.
    explicit Gathering(std::vector<std::size_t> ends) : m_ends(std::move(ends)) {}

    struct Seen {
        bool together = false; // its batch all came while it was asked
        std::size_t ended = 0; // asks that had ended when it came
    };

    // Witness i's ask.
    void Ask(std::size_t i) {
        std::unique_lock lock(m_mutex);
        const auto end = std::upper_bound(m_ends.begin(), m_ends.end(), i);
        const std::size_t batchEnd = end == m_ends.end() ? i + 1 : *end;
        m_seen[i].ended = m_ended;
        ++m_come;
        m_changed.notify_all();
        m_seen[i].together =
            m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_come >= batchEnd; });
        ++m_ended;
    }

    Seen Of(std::size_t i) {
        const std::lock_guard lock(m_mutex);
        return m_seen[i];
    }
    std::size_t Ended() {
        const std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    std::vector<std::size_t> m_ends;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::size_t, Seen> m_seen;
    std::size_t m_come = 0;
    std::size_t m_ended = 0;
};

TEST(FarClockTest, AsManyWitnessesAsAreStillNeededAreAskedAtOnce) {
    const double t = release + 30 * day;
    const Witness agrees{};
    const Witness silent{false};
    const Witness liar{true, 5.0};
    const struct {
        const char* what;
        std::vector<Witness> witnesses;
        std::vector<std::size_t> batchEnds;
        bool accepted;
    } cases[] = {
        {"two at first", {agrees, agrees, agrees}, {2}, true},
        {"two more after two that do not count",
         {silent, liar, agrees, agrees, agrees},
         {2, 4},
         true},
        {"one more after one that agrees", {agrees, silent, agrees, agrees}, {2, 3}, true},
        {"those left, fewer than needed", {silent, agrees, silent}, {2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gathering gathering(c.batchEnds);
        const Outcome o = Check(t, 0, c.witnesses, {}, [&](std::size_t i) { gathering.Ask(i); });
        EXPECT_EQ(c.accepted, o.accepted);
        ASSERT_EQ(c.batchEnds.back(), o.asked.size());
        std::size_t batchStart = 0;
        for (const std::size_t end : c.batchEnds) {
            for (std::size_t i = batchStart; i < end; ++i) {
                SCOPED_TRACE("w" + std::to_string(i));
                const Gathering::Seen seen = gathering.Of(i);
                EXPECT_TRUE(seen.together) << "not asked with the others of its batch";
                EXPECT_EQ(batchStart, seen.ended) << "the batch before it not over";
            }
            batchStart = end;
        }
        EXPECT_EQ(o.asked.size(), gathering.Ended()) << "an ask still running at the return";
    }
}

TEST(FarClockTest, AWitnessCountsOnlyAtAddressesOfItsOwn) {
    const double t = release + 30 * day;
    constexpr std::uint32_t server = 0x7f002a01, ntp = 0x7f002a11, a = 0x7f002a02, b = 0x7f002a03,
                            d = 0x7f002a04;
    const ServerAt alone{server, server};
    const ServerAt namingNtp{server, ntp};
    const auto at = [](std::uint32_t keAddress, std::uint32_t ntpAddress) {
        return Witness{true, 0.0, 0, keAddress, ntpAddress};
    };
    const struct {
        const char* what;
        ServerAt server;
        std::vector<Witness> witnesses;
        int agreed;
    } cases[] = {
        {"each at its own", alone, {at(a, a), at(b, b)}, 2},
        {"the server itself, by its address", alone, {at(server, server), at(a, a)}, 1},
        {"one naming the server's NTP server", alone, {at(a, server), at(b, b)}, 1},
        {"at the key exchange of a server that names another NTP server",
         namingNtp,
         {at(server, a), at(b, b)},
         1},
        {"at the NTP server the server's key exchange names",
         namingNtp,
         {at(ntp, ntp), at(a, a)},
         1},
        {"two on one address", alone, {at(a, a), at(a, a)}, 1},
        {"one naming another's key exchange as its NTP server", alone, {at(a, a), at(b, a)}, 1},
        {"past those at taken addresses", alone, {at(a, a), at(server, b), at(d, a), at(b, b)}, 2},
        {"one that did not count leaves its address free",
         alone,
         {Witness{true, 5.0, 0, a, a}, at(a, a), at(b, b)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Check(t, 0, c.witnesses, c.server);
        EXPECT_EQ(c.agreed == witnessesNeeded, o.accepted);
        EXPECT_EQ(c.agreed, o.agreed);
        if (!o.accepted) {
            EXPECT_EQ(err::certExpired, o.error);
        }
    }
}

std::vector<std::wstring> Hosts(const std::vector<NtsKeServer>& servers) {
    std::vector<std::wstring> hosts;
    for (const NtsKeServer& s : servers) {
        hosts.push_back(s.host + L":" + std::to_wstring(s.port));
        EXPECT_EQ("ca.pem", s.extraTrustFile) << "the server's trust file";
    }
    return hosts;
}

TEST(FarClockTest, WitnessesOfAListAreOneOfEachOtherOperatorAtMostFour) {
    std::vector<std::wstring> publicList;
    for (const std::string name : publicNtsServers)
        publicList.emplace_back(name.begin(), name.end());
    const std::vector<std::wstring> netnodAndPtb = {L"nts.netnod.se", L"sth1.nts.netnod.se",
                                                    L"gbg2.nts.netnod.se", L"ptbtime1.ptb.de",
                                                    L"ptbtime4.ptb.de"};
    const std::vector<std::wstring> addresses = {L"127.0.42.2", L"127.0.42.1", L"127.0.42.3",
                                                 L"127.0.42.4", L"127.0.42.5", L"127.0.42.6"};
    const struct {
        const wchar_t* server;
        const std::vector<std::wstring>& list;
        std::vector<std::wstring> witnesses;
    } cases[] = {
        {L"time.nist.gov",
         publicList,
         {L"time.cloudflare.com:4460", L"nts.netnod.se:4460", L"ptbtime1.ptb.de:4460",
          L"ntppool1.time.nl:4460"}},
        {L"PTBtime2.ptb.de",
         publicList,
         {L"time.cloudflare.com:4460", L"nts.netnod.se:4460", L"ntppool1.time.nl:4460"}},
        {L"time.cloudflare.com",
         publicList,
         {L"nts.netnod.se:4460", L"ptbtime1.ptb.de:4460", L"ntppool1.time.nl:4460"}},
        // Netnod's anycast and regional names are one operator, as PTB's are.
        {L"sth1.nts.netnod.se",
         publicList,
         {L"time.cloudflare.com:4460", L"ptbtime1.ptb.de:4460", L"ntppool1.time.nl:4460"}},
        {L"nts.netnod.se.", netnodAndPtb, {L"ptbtime1.ptb.de:4460"}},
        {L"ptbtime4.PTB.de", netnodAndPtb, {L"nts.netnod.se:4460"}},
        {L"127.0.42.1",
         addresses,
         {L"127.0.42.2:4460", L"127.0.42.3:4460", L"127.0.42.4:4460", L"127.0.42.5:4460"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server, c.server + std::wcslen(c.server)));
        const NtsKeServer server{c.server, 4461, "ca.pem", true};
        EXPECT_EQ(c.witnesses, Hosts(ListedWitnesses(server, c.list)));
    }
}

// Netnod and PTB both ahead by the same days, each certificate valid then, the list's other
// operators unreachable: from Netnod's regional name, Netnod's anycast name is no witness.
TEST(FarClockTest, TheListsServersRefuseATimeOnWhichNetnodAndPtbAloneAgree) {
    std::vector<std::wstring> publicList;
    for (const std::string name : publicNtsServers)
        publicList.emplace_back(name.begin(), name.end());
    const NtsKeServer server{L"sth1.nts.netnod.se", ntsKePort, {}, true};
    const double t = release + 30 * day;
    NtsQuery query;
    query.judgeAt = [](std::time_t) { return err::none; };
    std::vector<std::wstring> asked;
    std::mutex asking; // the asks run at once
    const AskNts ask = [&](const NtsKeServer& w, NtsQuery& q, SNTPResponse& r) {
        {
            const std::lock_guard lock(asking);
            asked.push_back(w.host);
        }
        q.judgeAt = query.judgeAt;
        r = Told(t - 3 * day, 3 * day);
        const bool along = w.host.ends_with(L".netnod.se") || w.host.ends_with(L".ptb.de");
        return along ? sys::Result() : sys::Result(err::connectionRefused);
    };
    int agreed = -1;
    const sys::Result witnessed = TimeWitnessed(query, Told(t - 3 * day, 3 * day),
                                                ListedWitnesses(server, publicList), ask, agreed);
    EXPECT_EQ(err::certExpired, witnessed.error());
    EXPECT_EQ(1, agreed);
    for (const std::wstring& host : asked)
        EXPECT_FALSE(host.ends_with(L".netnod.se")) << "Netnod's own name asked";
}

TEST(FarClockTest, NamedWitnessesAreEachOfAnotherName) {
    const NtsKeServer server{L"a.example.org", ntsKePort, "ca.pem", true};
    const std::vector<NtsKeServer> named = {{L"b.example.org", 4461, "ca.pem", true},
                                            {L"A.example.org", 4462, "ca.pem", true},
                                            {L"c.example.org", ntsKePort, "ca.pem", true},
                                            {L"B.Example.org", ntsKePort, "ca.pem", true},
                                            {L"127.0.42.1", ntsKePort, "ca.pem", true}};
    EXPECT_EQ((std::vector<std::wstring>{L"b.example.org:4461", L"c.example.org:4460",
                                         L"127.0.42.1:4460"}),
              Hosts(NamedWitnesses(server, named)));
}

} // namespace

namespace {

// A judgement of a certificate valid only within a day of valid.
std::function<sys::Error(std::time_t)> ValidAround(std::time_t valid) {
    return [valid](std::time_t at) {
        return at > valid - 86400 && at < valid + 86400 ? err::none : err::certExpired;
    };
}

} // namespace

// An answer with a cookie kept from a key exchange that found the dates wrong: taken as it is
// once the certificate is valid at this clock's time (the clock set since), else checked as a
// far-off clock's, here with no witness to agree.
TEST(FarClockTest, AKeptCookiesAnswerIsCheckedAsAFarOffClocksUntilTheClockIsRight) {
    const std::time_t now = std::time(nullptr);
    const struct {
        const char* what;
        bool datesFailed;
        std::time_t validAround;
        bool accepted;
    } cases[] = {
        {"the dates right at the key exchange", false, now - 300 * 86400, true},
        {"the dates wrong then, right now", true, now, true},
        {"the dates wrong then and now", true, now - 300 * 86400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NtsQuery query;
        query.datesFailed = c.datesFailed;
        query.judgeAt = ValidAround(c.validAround);
        int agreed = -1;
        const sys::Result checked =
            CheckedFromAnyClock(query, Told(double(now), 0.0), {}, CSNTPClient(), agreed);
        EXPECT_EQ(c.accepted, bool(checked));
        EXPECT_EQ(0, agreed);
        EXPECT_EQ(c.accepted ? err::none : err::certExpired, checked.error());
    }
}

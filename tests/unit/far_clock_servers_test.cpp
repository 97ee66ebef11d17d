// Authenticated time from a far-off clock against real servers: chronyd serving NTS for
// operators of their own, each with a test CA, with the clock far off through the clock seam (its
// stand-in reads the real clock shifted) and the clock call the stand-in's. The servers serve the
// machine's time unless shifted, so a clock set by them is set to the machine's time.
// And the operators of the witnesses of a list, as this system's Public Suffix List tells them.
#include "fake_platform.h"
#include "nts_operators.h"
#include "platform/calendar.h"
#include "sync/status_text.h"
#include "sync/synchronise_clock.h"
#include "tcp_listener.h"
#include "tls/far_clock.h"
#include "version.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace {

constexpr std::int64_t day = 86400;
constexpr std::int64_t year2000 = 946684800; // 2000-01-01 00:00:00 UTC

std::int64_t RealMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class FarClockServersTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Three that agree on a time before the release, each valid then.
        const std::int64_t beforeRelease =
            CHRONEX_RELEASE_TIME - 30 * day - RealMilliseconds() / 1000;
        servers = new NtsOperators({
            {"127.0.42.1"},
            {"127.0.42.2"},
            {"127.0.42.3"},
            {"127.0.42.4", 200 * day}, // a liar, valid at its lie
            {"127.0.42.5", beforeRelease},
            {"127.0.42.11", beforeRelease},
            {"127.0.42.12", beforeRelease},
            {"127.0.42.6", 2},             // 2 s ahead
            {"127.0.42.7", 0, -10 * day},  // expired at its own time
            {"127.0.42.8", 0, -200 * day}, // expired too, but valid 200 days ago
        });
    }
    static void TearDownTestSuite() { delete servers; }
    void SetUp() override {
        ASSERT_EQ("", servers->Error());
        ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    }
    void TearDown() override { Fake().Reset(); }

    // One synchronisation of the dialog's kind with the clock clockShift seconds off, asking the
    // witnesses listed; the status line, and in agreed how many witnesses agreed.
    static std::wstring Synchronise(std::int64_t clockShift, const std::string& server,
                                    const std::vector<std::string>& witnesses, int& agreed) {
        Fake().Reset();
        Fake().clockShift = clockShift;
        const NtsKeServer ke{Wide(server), ntsKePort, servers->CaFile(), true};
        std::vector<std::wstring> list;
        for (const std::string& w : witnesses)
            list.push_back(Wide(w));
        const CSNTPClient client;
        return SynchroniseClockBy([&](SNTPResponse& response) {
            return QueryNtsFromAnyClock(ke, client, ListedWitnesses(ke, list), response, agreed);
        });
    }

    static inline NtsOperators* servers = nullptr;
};

TEST_F(FarClockServersTest, AFarOffClockIsSetToTheTimeTwoWitnessesAgreeWith) {
    const std::int64_t now = RealMilliseconds() / 1000;
    const struct {
        const char* what;
        std::int64_t clockShift;
        std::vector<std::string> witnesses;
    } cases[] = {
        {"a clock at 2000", year2000 - now, {"127.0.42.2", "127.0.42.3"}},
        {"a clock 200 days behind", -200 * day, {"127.0.42.2", "127.0.42.3"}},
        {"a clock 200 days ahead", 200 * day, {"127.0.42.2", "127.0.42.3"}},
        {"past witnesses that fail and lie",
         year2000 - now,
         {"127.0.42.9", "127.0.42.6", "127.0.42.2", "127.0.42.3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int agreed = 0;
        const std::int64_t before = RealMilliseconds();
        const std::wstring status = Synchronise(c.clockShift, "127.0.42.1", c.witnesses, agreed);
        const std::int64_t after = RealMilliseconds();
        EXPECT_TRUE(IsSuccessText(status)) << std::string(status.begin(), status.end());
        EXPECT_EQ(2, agreed);
        ASSERT_EQ(1u, Fake().clockSets.size());
        const std::int64_t set =
            SecondsSinceUnixEpoch(Fake().clockSets[0]) * 1000 + Fake().clockSets[0].wMilliseconds;
        EXPECT_GE(set, before - 50);
        EXPECT_LE(set, after + 50);
    }
}

TEST_F(FarClockServersTest, OtherwiseTheClockIsLeftAloneAsForAnExpiredCertificate) {
    const std::int64_t clock2000 = year2000 - RealMilliseconds() / 1000;
    const struct {
        const char* what;
        std::int64_t clockShift;
        const char* server;
        std::vector<std::string> witnesses;
    } cases[] = {
        {"a lying server whose certificate is valid at its lie",
         clock2000,
         "127.0.42.4",
         {"127.0.42.2", "127.0.42.3"}},
        {"no witness reachable", clock2000, "127.0.42.1", {"127.0.42.9", "127.0.42.10"}},
        {"a time before the release", clock2000, "127.0.42.5", {"127.0.42.11", "127.0.42.12"}},
        {"a witness that lies", clock2000, "127.0.42.1", {"127.0.42.2", "127.0.42.6"}},
        {"a witness that lies by 200 days", clock2000, "127.0.42.1", {"127.0.42.4", "127.0.42.3"}},
        {"the server's certificate expired at its own time",
         clock2000,
         "127.0.42.7",
         {"127.0.42.2", "127.0.42.3"}},
        {"a witness's certificate valid at this clock's time, not at its own",
         -200 * day,
         "127.0.42.1",
         {"127.0.42.2", "127.0.42.8"}},
        {"the server's own name as a witness",
         clock2000,
         "127.0.42.1",
         {"127.0.42.1", "127.0.42.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int agreed = 0;
        EXPECT_EQ(RetrieveFailureText(err::certExpired),
                  Synchronise(c.clockShift, c.server, c.witnesses, agreed));
        EXPECT_TRUE(Fake().clockSets.empty());
    }
}

TEST_F(FarClockServersTest, WithTheClockRightNoWitnessIsAsked) {
    const int listener = ListenOnTcp("127.0.42.9", ntsKePort);
    ASSERT_GE(listener, 0);
    int agreed = -1;
    const std::wstring status = Synchronise(0, "127.0.42.1", {"127.0.42.9", "127.0.42.2"}, agreed);
    EXPECT_TRUE(IsSuccessText(status)) << std::string(status.begin(), status.end());
    EXPECT_EQ(0, agreed);
    EXPECT_EQ(1u, Fake().clockSets.size());
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(0, ::poll(&waiting, 1, 0)) << "a witness was asked";
    ::close(listener);
}

} // namespace

namespace {

// The operator as the system's Public Suffix List tells it, where the last two labels would not:
// names below suffixes of two labels, and below a suffix of a private domain.
TEST(FarClockOperatorsTest, AnOperatorIsTheRegistrableDomainOfTheSystemsList) {
    const NtsKeServer server{L"ntp.a.co.uk", ntsKePort, {}, true};
    const std::vector<std::wstring> list = {L"time.a.co.uk",    L"ntp.b.co.uk",
                                            L"nts.b.co.uk",     L"ntp.c.github.io",
                                            L"ntp.d.github.io", L"ntp.c.github.io."};
    std::vector<std::wstring> hosts;
    for (const NtsKeServer& witness : ListedWitnesses(server, list))
        hosts.push_back(witness.host);
    EXPECT_EQ((std::vector<std::wstring>{L"ntp.b.co.uk", L"ntp.c.github.io", L"ntp.d.github.io"}),
              hosts);
}

} // namespace

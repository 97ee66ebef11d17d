// IPv6 against real peers, each test in a network of its own: chronyd on ::1, plain and serving
// NTS with a certificate for the address ::1, and the tests' name server answering AAAA queries.
// A name of both families is asked at its IPv4 address where IPv4 reaches and at its IPv6 one
// where IPv4 has no route; the IPv4 chronyd runs 5 s ahead and the IPv6 one does not, so the
// offset tells which answered.
#include "child_process.h"
#include "chrony_server.h"
#include "json_addresses.h"
#include "private_network.h"
#include "test_certificates.h"
#include "test_name_server.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <regex>

namespace {

const std::string ahead = "127.0.9.1";   // chronyd, 5 s ahead
const std::string nobody = "127.0.9.9";  // nothing there
const std::string names4 = "127.0.9.53"; // the name server where IPv4 has a route
constexpr double aheadShift = 5.0;

const std::string setFailure = "Failed to set the local time, please try to run the program with "
                               "Administrator privileges.\n";

// A number of a --json answer; NaN where it has none.
double JsonNumber(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\":(-?[0-9.]+)")))
        return std::nan("");
    return std::stod(m[1]);
}

// The authenticated requests and key exchanges a chronyd took between two readings.
struct Taken {
    long authenticated;
    long keyExchanges;
};
Taken Since(const ChronyServer::Counts& before, const ChronyServer::Counts& after) {
    return {after.authenticated - before.authenticated, after.keyExchanges - before.keyExchanges};
}

// A query of a case's table and what it must find: chronex-sync --json with these arguments
// (the server among them), answered from this address with this offset, by this many
// authenticated requests (0: plain) after one key exchange; the samples each from the address.
struct QueryCase {
    const char* name;
    std::vector<std::string> args;
    std::string server; // as the answer names it
    std::string address;
    double offset;
    long authenticated;
    std::size_t samples;
};

class IPv6Test : public testing::Test {
protected:
    explicit IPv6Test(bool withIPv4 = true) : m_withIPv4(withIPv4) {}

    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(
            std::vector<std::string>{"::1", ahead, "both.nts.test", "six.nts.test"});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    // First thing: everything the test starts is inside its network.
    void SetUp() override {
        std::string why;
        if (!EnterPrivateNetwork(m_withIPv4, why))
            GTEST_SKIP() << why;
        ASSERT_EQ("", certificates->Error());
    }

    static std::vector<std::string> Nts(std::vector<std::string> args) {
        args.insert(args.end(), {"--nts", "--ca-file", certificates->CaFile()});
        return args;
    }
    // chronex-sync, never with the right to set the clock, asking the test's name server alone.
    static ProcessResult ChronexSync(const TestNameServer& names, std::vector<std::string> args) {
        args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
        return names.Run(args);
    }

    // Runs each case against the servers, the IPv6 one first: the other must not be asked.
    static void Check(const TestNameServer& names, const std::vector<const ChronyServer*>& servers,
                      const std::vector<QueryCase>& cases) {
        for (const QueryCase& c : cases) {
            SCOPED_TRACE(c.name);
            const ChronyServer& answering = *servers[c.address == "::1" ? 0 : 1];
            std::vector<ChronyServer::Counts> before;
            for (const ChronyServer* server : servers)
                before.push_back(server->ServerCounts());
            std::vector<std::string> args = c.args;
            args.push_back("--json");
            const ProcessResult r = ChronexSync(names, args);
            ASSERT_EQ(0, r.exitStatus) << r.err;
            EXPECT_EQ("", r.err);
            EXPECT_EQ(0u, r.out.find("{\"server\":\"" + c.server + "\",\"address\":\"" + c.address +
                                     "\",\"stratum\":8,"))
                << r.out;
            EXPECT_NEAR(c.offset, JsonNumber(r.out, "offset"),
                        0.005 + JsonNumber(r.out, "delay") / 2)
                << r.out;
            EXPECT_EQ(c.authenticated > 0,
                      r.out.find(",\"authenticated\":true,") != std::string::npos)
                << r.out;
            const std::vector<std::string> asked = JsonAddresses(r.out);
            EXPECT_EQ(1 + c.samples, asked.size()) << r.out;
            EXPECT_EQ(std::vector<std::string>(asked.size(), c.address), asked) << r.out;
            for (std::size_t i = 0; i < servers.size(); ++i) {
                const Taken taken = Since(before[i], servers[i]->ServerCounts());
                const bool asks = servers[i] == &answering;
                EXPECT_EQ(asks ? c.authenticated : 0, taken.authenticated) << "server " << i;
                EXPECT_EQ(asks && c.authenticated > 0 ? 1 : 0, taken.keyExchanges)
                    << "server " << i;
            }
        }
    }

    static inline std::unique_ptr<TestCertificates> certificates;

private:
    bool m_withIPv4;
};

// A network of IPv6 alone: no IPv4 route at all.
class IPv6OnlyTest : public IPv6Test {
protected:
    IPv6OnlyTest() : IPv6Test(false) {}
};

TEST_F(IPv6Test, EachFormOfTheAddressAndEachNameIsAskedWhereItLeads) {
    const ChronyServer six("::1", "", certificates->Server());
    const ChronyServer four(ahead, "+5s", certificates->Server());
    const TestNameServer names(names4,
                               {{"six.nts.test", {"::1"}}, {"both.nts.test", {ahead, "::1"}}});
    ASSERT_TRUE(six.Ready()) << six.Log();
    ASSERT_TRUE(four.Ready()) << four.Log();
    ASSERT_TRUE(names.Listening());

    Check(names, {&six, &four},
          {
              {"::1", {"--query", "::1"}, "::1", "::1", 0, 0, 0},
              {"[::1]", {"--query", "[::1]"}, "[::1]", "::1", 0, 0, 0},
              {"in full", {"--query", "0:0:0:0:0:0:0:1"}, "0:0:0:0:0:0:0:1", "::1", 0, 0, 0},
              {"NTS ::1", Nts({"--query", "::1"}), "::1", "::1", 0, 1, 0},
              {"NTS [::1]:4460", Nts({"--query", "[::1]:4460"}), "[::1]:4460", "::1", 0, 1, 0},
              {"NTS ::1, 3 samples", Nts({"--query", "::1", "--samples", "3", "--interval", "0"}),
               "::1", "::1", 0, 3, 3},
              {"AAAA alone", {"--query", "six.nts.test"}, "six.nts.test", "::1", 0, 0, 0},
              {"AAAA alone, NTS", Nts({"--query", "six.nts.test"}), "six.nts.test", "::1", 0, 1, 0},
              // The IPv4 address first, where it reaches.
              {"both", {"--query", "both.nts.test"}, "both.nts.test", ahead, aheadShift, 0, 0},
              {"both, NTS", Nts({"--query", "both.nts.test"}), "both.nts.test", ahead, aheadShift,
               1, 0},
          });
    EXPECT_GE(names.AaaaQueries("six.nts.test"), 2u);
    EXPECT_GE(names.Queries("both.nts.test"), 2u);
}

// Without the right, the synchronisation's exchange ends well and only the clock's set fails.
TEST_F(IPv6Test, ASynchronisationWithoutTheRightFailsOnlyToSetTheClock) {
    const ChronyServer six("::1", "", certificates->Server());
    const TestNameServer names(names4, {});
    ASSERT_TRUE(six.Ready()) << six.Log();
    ASSERT_TRUE(names.Listening());
    const struct {
        const char* name;
        std::vector<std::string> args;
        long authenticated;
    } cases[] = {
        {"plain", {"::1"}, 0},
        {"NTS", Nts({"[::1]"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChronyServer::Counts before = six.ServerCounts();
        const ProcessResult r = ChronexSync(names, c.args);
        EXPECT_EQ(1, r.exitStatus) << r.err;
        EXPECT_EQ(setFailure, r.err);
        EXPECT_EQ(c.authenticated, Since(before, six.ServerCounts()).authenticated);
    }
}

// An IPv4 address that fails otherwise than for want of a route is the answer: nothing is
// asked over IPv6, though chronyd would answer there.
TEST_F(IPv6Test, AnIPv4AddressThatFailsWithARouteIsNotFollowedByIPv6) {
    const ChronyServer six("::1", "", certificates->Server());
    const TestNameServer names(names4, {{"nobody.nts.test", {nobody, "::1"}}});
    ASSERT_TRUE(six.Ready()) << six.Log();
    ASSERT_TRUE(names.Listening());
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"plain",
         {"--query", "nobody.nts.test"},
         "Query of nobody.nts.test failed with error 10054 (no SNTP server on that host).\n"},
        {"NTS", Nts({"--query", "nobody.nts.test"}),
         "Query of nobody.nts.test failed with error 10061 (nothing takes key exchanges on that "
         "port).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChronyServer::Counts before = six.ServerCounts();
        const ProcessResult r = ChronexSync(names, c.args);
        EXPECT_EQ(1, r.exitStatus);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0, Since(before, six.ServerCounts()).keyExchanges);
    }
}

TEST_F(IPv6OnlyTest, ANameOfBothFamiliesIsReachedOverIPv6) {
    const ChronyServer six("::1", "", certificates->Server());
    const TestNameServer names("::1", {{"both.nts.test", {ahead, "::1"}}});
    ASSERT_TRUE(six.Ready()) << six.Log();
    ASSERT_TRUE(names.Listening());

    Check(names, {&six},
          {
              {"plain", {"--query", "both.nts.test"}, "both.nts.test", "::1", 0, 0, 0},
              {"NTS", Nts({"--query", "both.nts.test"}), "both.nts.test", "::1", 0, 1, 0},
              // One key exchange, over IPv6, for all three.
              {"NTS, 3 samples",
               Nts({"--query", "both.nts.test", "--samples", "3", "--interval", "0"}),
               "both.nts.test", "::1", 0, 3, 3},
          });
    const ChronyServer::Counts before = six.ServerCounts();
    const ProcessResult set = ChronexSync(names, Nts({"both.nts.test"}));
    EXPECT_EQ(1, set.exitStatus) << set.err;
    EXPECT_EQ(setFailure, set.err);
    EXPECT_EQ(1, Since(before, six.ServerCounts()).authenticated);
}

// Every address fails: the IPv4 one for want of a route, then the IPv6 one, where nothing
// serves. The number is the first address's.
TEST_F(IPv6OnlyTest, WhereEveryAddressFailsTheNumberIsTheFirstAddresss) {
    const TestNameServer names("::1", {{"both.nts.test", {ahead, "::1"}}});
    ASSERT_TRUE(names.Listening());
    const std::string unreachable = " failed with error 10051 (network unreachable).\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        std::string out;
    } cases[] = {
        {"an IPv4 address", {"--query", ahead}, "Query of " + ahead + unreachable, ""},
        {"both, plain", {"--query", "both.nts.test"}, "Query of both.nts.test" + unreachable, ""},
        {"both, NTS", Nts({"--query", "both.nts.test"}), "Query of both.nts.test" + unreachable,
         ""},
        {"both, synchronising",
         {"both.nts.test"},
         "Failed to retreive time from NTP server, GetLastError returned 10051\n"
         "(network unreachable)\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = ChronexSync(names, c.args);
        EXPECT_EQ(1, r.exitStatus);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.out, r.out);
    }
    EXPECT_GE(names.AaaaQueries("both.nts.test"), 3u);
}

} // namespace

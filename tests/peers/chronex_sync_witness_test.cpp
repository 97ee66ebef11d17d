// chronex-sync --nts from a clock too far off for the server's certificate: the machine's own
// clock, against servers 200 days ahead of it (each of an operator of its own, its certificate
// valid at its own time alone), with the witnesses of --witness; and servers 3 days ahead under
// the list's names, found through the tests' name server, as its witnesses.
#include "child_process.h"
#include "nts_operators.h"
#include "test_name_server.h"

#include <ctime>
#include <gtest/gtest.h>
#include <regex>

namespace {

constexpr std::int64_t ahead = 200 * 86400;

// chronex-sync, always run without the right to set the clock.
ProcessResult ChronexSync(std::vector<std::string> args) {
    args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
    return RunProgram(args);
}

class ChronexSyncWitnessTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        servers = new NtsOperators({{"127.0.42.21", ahead, {}, {"server.nts.test"}},
                                    {"127.0.42.22", ahead, {}, {"witness.nts.test"}},
                                    {"127.0.42.23", ahead}});
    }
    static void TearDownTestSuite() { delete servers; }
    void SetUp() override { ASSERT_EQ("", servers->Error()); }

    // chronex-sync --nts trusting the servers' CAs, asking 127.0.42.21 with the arguments given
    // and the witnesses named.
    static ProcessResult Run(const std::vector<std::string>& args,
                             const std::vector<std::string>& witnesses) {
        std::vector<std::string> all = {"--nts", "--ca-file", servers->CaFile()};
        all.insert(all.end(), args.begin(), args.end());
        for (const std::string& witness : witnesses)
            all.insert(all.end(), {"--witness", witness});
        return ChronexSync(all);
    }

    static inline NtsOperators* servers = nullptr;
};

TEST_F(ChronexSyncWitnessTest, TheQuerySaysHowManyWitnessesAgreed) {
    const std::vector<std::string> witnesses = {"127.0.42.22", "127.0.42.23:4460"};
    const ProcessResult json = Run({"--query", "127.0.42.21", "--json"}, witnesses);
    ASSERT_EQ(0, json.exitStatus) << json.err;
    const std::regex shape(
        R"(\{"server":"127\.0\.42\.21",.*"offset":(\d+\.\d{6}),"delay":(\d+\.\d{6}),.*)"
        R"("authenticated":true,"certificate":"/CN=localhost","witnesses":2\}\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(json.out, m, shape)) << json.out;
    EXPECT_NEAR(double(ahead), std::stod(m[1]), std::stod(m[2]) / 2 + 0.002);

    const ProcessResult text =
        Run({"--query", "127.0.42.21", "--samples=2", "--interval=0"}, witnesses);
    ASSERT_EQ(0, text.exitStatus) << text.err;
    EXPECT_NE(std::string::npos,
              text.out.find("\nauthenticated yes\ncertificate /CN=localhost\nwitnesses 2\n"
                            "samples 2 of 2 answered\n"))
        << text.out;

    // A synchronisation passes the check too, and then lacks only the right to set the clock.
    const ProcessResult set = Run({"127.0.42.21"}, witnesses);
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              set.err);
}

TEST_F(ChronexSyncWitnessTest, WithoutTwoWitnessesTheCertificateIsExpired) {
    // One witness answers, the other's address has no server.
    const std::vector<std::string> witnesses = {"127.0.42.22", "127.0.42.29"};
    const ProcessResult asked = Run({"--json", "--query=127.0.42.21"}, witnesses);
    EXPECT_EQ(1, asked.exitStatus);
    EXPECT_EQ("Query of 127.0.42.21 failed with error -2146762495 (the server's certificate is "
              "expired or not yet valid, or this clock is far off).\n",
              asked.err);
    EXPECT_EQ(0u, asked.out.find("{\"error\":-2146762495,\"message\":")) << asked.out;

    const ProcessResult set = Run({"127.0.42.21"}, witnesses);
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned -2146762495\n"
              "(the server's certificate is expired or not yet valid, or this clock is far off)\n",
              set.err);
}

// A witness is known by where it is asked, whatever it is called.
TEST_F(ChronexSyncWitnessTest, AWitnessAtAnAddressAlreadyAskedDoesNotCount) {
    const TestNameServer names("127.0.42.18", {{"server.nts.test", {"127.0.42.21"}},
                                               {"witness.nts.test", {"127.0.42.22"}}});
    ASSERT_TRUE(names.Listening());
    const struct {
        const char* what;
        const char* server;
        std::vector<std::string> witnesses;
        bool accepted;
    } cases[] = {
        {"each at its own address", "server.nts.test", {"witness.nts.test", "127.0.42.23"}, true},
        {"the server by its address", "server.nts.test", {"127.0.42.21", "127.0.42.22"}, false},
        {"the server by its name", "127.0.42.21", {"server.nts.test", "127.0.42.23"}, false},
        {"two on one address", "127.0.42.21", {"witness.nts.test", "127.0.42.22"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {CHRONEX_SYNC_PROGRAM,
                                         "--nts",
                                         "--ca-file",
                                         servers->CaFile(),
                                         "--json",
                                         "--query",
                                         c.server};
        for (const std::string& witness : c.witnesses)
            argv.insert(argv.end(), {"--witness", witness});
        const ProcessResult asked = names.Run(argv);
        if (c.accepted) {
            EXPECT_EQ(0, asked.exitStatus) << asked.err;
            EXPECT_NE(std::string::npos, asked.out.find("\"witnesses\":2}")) << asked.out;
            continue;
        }
        EXPECT_EQ(1, asked.exitStatus) << asked.out;
        EXPECT_NE(std::string::npos, asked.err.find("failed with error -2146762495 ")) << asked.err;
    }
}

// Netnod and PTB 3 days ahead, each certificate valid then: asked by Netnod's regional name, the
// list's witnesses are PTB and the other operators, never Netnod's anycast name, so that their
// agreement alone is not enough; with TimeNL's servers found too, three operators agree.
TEST(ChronexSyncListedWitnessTest, NetnodAndPtbAloneAreNotEnough) {
    constexpr std::int64_t days3 = 3 * 86400;
    const NtsOperators listed({{"127.0.42.24", days3, {}, {"sth1.nts.netnod.se"}},
                               {"127.0.42.25", days3, {}, {"nts.netnod.se"}},
                               {"127.0.42.26", days3, {}, {"ptbtime1.ptb.de", "ptbtime2.ptb.de"}},
                               {"127.0.42.27", days3, {}, {"nts.time.nl", "ntppool1.time.nl"}}});
    ASSERT_EQ("", listed.Error());
    TestNameServer::Names netnodAndPtb = {{"sth1.nts.netnod.se", {"127.0.42.24"}},
                                          {"nts.netnod.se", {"127.0.42.25"}},
                                          {"ptbtime1.ptb.de", {"127.0.42.26"}},
                                          {"ptbtime2.ptb.de", {"127.0.42.26"}}};
    TestNameServer::Names withTimeNl = netnodAndPtb;
    withTimeNl.insert({{"nts.time.nl", {"127.0.42.27"}}, {"ntppool1.time.nl", {"127.0.42.27"}}});
    const std::vector<std::string> argv = {CHRONEX_SYNC_PROGRAM, "--nts",  "--ca-file",
                                           listed.CaFile(),      "--json", "--query",
                                           "sth1.nts.netnod.se"};

    const TestNameServer netnodAndPtbOnly("127.0.42.19", netnodAndPtb);
    ASSERT_TRUE(netnodAndPtbOnly.Listening());
    const ProcessResult refused = netnodAndPtbOnly.Run(argv);
    EXPECT_EQ(1, refused.exitStatus) << refused.out;
    EXPECT_EQ("Query of sth1.nts.netnod.se failed with error -2146762495 (the server's certificate "
              "is expired or not yet valid, or this clock is far off).\n",
              refused.err);
    EXPECT_EQ(0u, netnodAndPtbOnly.Queries("nts.netnod.se"));

    const TestNameServer all("127.0.42.20", withTimeNl);
    ASSERT_TRUE(all.Listening());
    const ProcessResult accepted = all.Run(argv);
    EXPECT_EQ(0, accepted.exitStatus) << accepted.err;
    EXPECT_NE(std::string::npos, accepted.out.find("\"witnesses\":2}")) << accepted.out;
}

} // namespace

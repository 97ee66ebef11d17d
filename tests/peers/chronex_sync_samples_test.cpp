// chronex-sync --samples against chronyd and a server of the test's own that loses requests:
// every sample listed, the answer with the lowest delay used, the lost ones counted out; with
// NTS, the cookies of the replies taken, so that one key exchange serves them all.
#include "child_process.h"
#include "chrony_server.h"
#include "scripted_server.h"
#include "test_certificates.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <regex>

namespace {

// chronex-sync, always run without the right to set the clock.
ProcessResult ChronexSync(std::vector<std::string> args) {
    args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
    return RunProgram(args);
}

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Measured {
    std::string address, offset, delay;
};

// The samples of a --json answer, in order; an empty address for a lost one. A delay is never
// negative: a sample with one is left out, and the count shows it.
std::vector<Measured> Samples(const std::string& json) {
    const std::regex item(
        R"re(\{"address":"([\d.]+)","offset":(-?\d+\.\d{6}),"delay":(\d+\.\d{6}),)re"
        R"re("server_time":"[\d\-T:.]+Z"\}|\{"error":(\d+)\})re");
    const std::size_t from = json.find("\"samples\":[");
    std::vector<Measured> samples;
    if (from == std::string::npos)
        return samples;
    const std::string list = json.substr(from);
    for (std::sregex_iterator i(list.begin(), list.end(), item), end; i != end; ++i)
        samples.push_back({(*i)[1], (*i)[2], (*i)[3]});
    return samples;
}

TEST(ChronexSyncSamplesTest, TheAnswerWithTheLowestDelayIsUsed) {
    ChronyServer chrony("127.0.2.12", "+7.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const Clock::time_point start = Clock::now();
    const ProcessResult r =
        ChronexSync({"--query", "127.0.2.12", "--json", "--samples", "4", "--interval", "0.2"});
    const long long took = MillisecondsSince(start);
    ASSERT_EQ(0, r.exitStatus) << r.err;
    // The requests go 0.2 s apart: three waits, and not the default interval's 4 s.
    EXPECT_GE(took, 600);
    EXPECT_LT(took, 2500);

    const std::vector<Measured> samples = Samples(r.out);
    ASSERT_EQ(4u, samples.size()) << r.out;
    const Measured* lowest = &samples[0];
    for (const Measured& s : samples) {
        EXPECT_EQ("127.0.2.12", s.address) << r.out;
        EXPECT_NEAR(7.25, std::stod(s.offset), std::stod(s.delay) / 2 + 0.002) << r.out;
        if (std::stod(s.delay) < std::stod(lowest->delay))
            lowest = &s;
    }
    EXPECT_NE(std::string::npos, r.out.find("\"offset\":" + lowest->offset +
                                            ",\"delay\":" + lowest->delay + ",\"server_time\""))
        << r.out;

    const ProcessResult text =
        ChronexSync({"--query", "127.0.2.12", "--samples=3", "--interval=0.05"});
    ASSERT_EQ(0, text.exitStatus) << text.err;
    EXPECT_NE(std::string::npos, text.out.find("\nsamples 3 of 3 answered\n")) << text.out;

    // One sample alone: the answer as it always was, with no list.
    const ProcessResult one = ChronexSync({"--query", "127.0.2.12", "--json", "--samples=1"});
    ASSERT_EQ(0, one.exitStatus) << one.err;
    EXPECT_EQ(std::string::npos, one.out.find("samples")) << one.out;

    // The synchronisation samples too, and then reaches the clock, which it may not set.
    const ProcessResult set = ChronexSync({"127.0.2.12", "--samples=2", "--interval=0.05"});
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              set.err);
}

// chronyd's key exchange gives 8 cookies and each authenticated reply a new one: 16 samples, of
// a query and of a synchronisation, take one key exchange each.
TEST(ChronexSyncSamplesTest, AuthenticatedSamplesTakeTheCookiesOfTheReplies) {
    const TestCertificates certificates({"127.0.2.17"});
    ASSERT_EQ("", certificates.Error());
    ChronyServer chrony("127.0.2.17", "", certificates.Server());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ChronyServer::Counts before = chrony.ServerCounts();
    ASSERT_GE(before.keyExchanges, 0) << "chronyc cannot tell";
    const std::vector<std::string> nts = {"--nts", "--ca-file", certificates.CaFile(),
                                          "--samples=16", "--interval=0"};

    std::vector<std::string> args = {"--query", "127.0.2.17", "--json"};
    args.insert(args.end(), nts.begin(), nts.end());
    const ProcessResult r = ChronexSync(args);
    ASSERT_EQ(0, r.exitStatus) << r.err;
    const std::vector<Measured> samples = Samples(r.out);
    ASSERT_EQ(16u, samples.size()) << r.out;
    for (const Measured& s : samples)
        EXPECT_EQ("127.0.2.17", s.address) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(",\"authenticated\":true,")) << r.out;
    const ChronyServer::Counts queried = chrony.ServerCounts();
    EXPECT_EQ(1, queried.keyExchanges - before.keyExchanges);
    EXPECT_EQ(16, queried.authenticated - before.authenticated);

    // The synchronisation then lacks only the right to set the clock.
    args = {"127.0.2.17"};
    args.insert(args.end(), nts.begin(), nts.end());
    const ProcessResult set = ChronexSync(args);
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              set.err);
    const ChronyServer::Counts synchronised = chrony.ServerCounts();
    EXPECT_EQ(1, synchronised.keyExchanges - queried.keyExchanges);
    EXPECT_EQ(16, synchronised.authenticated - queried.authenticated);
}

TEST(ChronexSyncSamplesTest, LostRequestsAreCountedOut) {
    // Answers the second and fourth requests only.
    std::size_t seen = 0;
    ScriptedServer lossy("127.0.2.13", [&](const Datagram& request) {
        return ++seen % 2 == 0 ? Answer(request) : std::nullopt;
    });
    const ProcessResult r = ChronexSync(
        {"--query", "127.0.2.13", "--json", "--samples=4", "--interval=0", "--timeout=0.3"});
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\"samples\":[{\"error\":10060},{\"address\":"))
        << r.out;
    const std::vector<Measured> samples = Samples(r.out);
    ASSERT_EQ(4u, samples.size()) << r.out;
    EXPECT_EQ("", samples[0].address);
    EXPECT_EQ("127.0.2.13", samples[1].address);
    EXPECT_EQ("", samples[2].address);
    EXPECT_EQ("127.0.2.13", samples[3].address);

    const ProcessResult text =
        ChronexSync({"--query", "127.0.2.13", "--samples=2", "--interval=0", "--timeout=0.3"});
    ASSERT_EQ(0, text.exitStatus) << text.err;
    EXPECT_NE(std::string::npos, text.out.find("\nsamples 1 of 2 answered\n")) << text.out;
}

TEST(ChronexSyncSamplesTest, NoAnswerIsTheTimeoutGiven) {
    ScriptedServer silent("127.0.2.14", [](const Datagram&) { return std::optional<Datagram>(); });
    const Clock::time_point start = Clock::now();
    const ProcessResult r =
        ChronexSync({"--query", "127.0.2.14", "--samples=2", "--interval=0", "--timeout=0.25"});
    const long long took = MillisecondsSince(start);
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Query of 127.0.2.14 failed with error 10060 (no reply within 0.25 seconds).\n",
              r.err);
    // Two waits of 0.25 s, not of the default 5 s (nor of a whole second).
    EXPECT_GE(took, 500);
    EXPECT_LT(took, 1500);

    const Clock::time_point syncStart = Clock::now();
    const ProcessResult sync = ChronexSync({"127.0.2.14", "--timeout=0.25"});
    const long long syncTook = MillisecondsSince(syncStart);
    EXPECT_GE(syncTook, 250);
    EXPECT_LT(syncTook, 900);
    EXPECT_EQ(1, sync.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 10060\n"
              "(no reply within 0.25 seconds)\n",
              sync.err);
}

// DENY and RSTR: no request follows, for the query and the synchronisation alike; the samples
// left are refused unsent. After an answer, that answer is used.
TEST(ChronexSyncSamplesTest, AServerThatSaysStopGetsNoFurtherRequest) {
    for (const char* code : {"DENY", "RSTR"}) {
        SCOPED_TRACE(code);
        std::atomic<bool> answerFirst = false; // the test sets them between runs
        std::atomic<std::size_t> seen = 0;
        ScriptedServer server("127.0.2.15", [&](const Datagram& request) {
            return ++seen == 1 && answerFirst ? *Answer(request) : KissReply(request, code);
        });
        const std::vector<std::string> four = {"--samples=4", "--interval=0", "--timeout=2"};
        std::vector<std::string> args = {"--query", "127.0.2.15", "--json"};
        args.insert(args.end(), four.begin(), four.end());
        const ProcessResult refused = ChronexSync(args);
        EXPECT_EQ(1, refused.exitStatus);
        EXPECT_EQ("Query of 127.0.2.15 failed with error 13", refused.err.substr(0, 40))
            << refused.err;
        EXPECT_EQ(1u, server.Requests().size());

        args = {"127.0.2.15"};
        args.insert(args.end(), four.begin(), four.end());
        const ProcessResult sync = ChronexSync(args);
        EXPECT_EQ(1, sync.exitStatus);
        EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 13\n"
                  "(the reply was not a valid answer)\n",
                  sync.err);
        EXPECT_EQ(2u, server.Requests().size());

        answerFirst = true;
        seen = 0;
        args = {"--query", "127.0.2.15", "--json"};
        args.insert(args.end(), four.begin(), four.end());
        const ProcessResult answered = ChronexSync(args);
        ASSERT_EQ(0, answered.exitStatus) << answered.err;
        EXPECT_NE(std::string::npos,
                  answered.out.find("},{\"error\":13},{\"error\":13},{\"error\":13}]"))
            << answered.out;
        EXPECT_EQ(4u, server.Requests().size());
    }
}

// RATE: the interval doubled for the requests left (2.1 s to 4.2 s), and no fewer requests.
TEST(ChronexSyncSamplesTest, RateDoublesTheInterval) {
    std::size_t seen = 0;
    ScriptedServer server("127.0.2.16", [&](const Datagram& request) {
        return ++seen == 1 ? KissReply(request, "RATE") : *Answer(request);
    });
    const Clock::time_point start = Clock::now();
    const ProcessResult r =
        ChronexSync({"--query", "127.0.2.16", "--samples=2", "--interval=2.1", "--timeout=2"});
    const long long took = MillisecondsSince(start);
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\nsamples 1 of 2 answered\n")) << r.out;
    EXPECT_EQ(2u, server.Requests().size());
    EXPECT_GE(took, 4200);
    EXPECT_LT(took, 4200 + 2500);
}

} // namespace

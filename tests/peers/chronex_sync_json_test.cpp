#include "child_process.h"
#include "chrony_server.h"

#include <ctime>
#include <gtest/gtest.h>
#include <regex>

namespace {

// chronex-sync, always run without the right to set the clock.
ProcessResult ChronexSync(std::vector<std::string> args) {
    args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
    return RunProgram(args);
}

// Seconds since 1970 of an ISO 8601 UTC time to the second.
double UnixTime(const std::string& iso, const std::string& fraction) {
    std::tm t{};
    EXPECT_TRUE(strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%S", &t)) << iso;
    return double(timegm(&t)) + std::stod("0." + fraction);
}

// chrony runs 7.25 s ahead, so both the offset and the server's time show that shift.
TEST(ChronexSyncJsonTest, QueryAnswersWithOneJsonObject) {
    ChronyServer chrony("127.0.2.10", "+7.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const double before = double(std::time(nullptr));
    ProcessResult r = ChronexSync({"--json", "--query= 127.0.2.10 "});
    const double after = double(std::time(nullptr)) + 1.0;
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ("", r.err);

    const std::regex shape(
        R"(\{"server":"127\.0\.2\.10","address":"127\.0\.2\.10","stratum":8,"leap":0,)"
        R"("offset":(-?\d+\.\d{6}),"delay":(0\.\d{6}),)"
        R"("server_time":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\.(\d{6})Z",)"
        R"("clock_kept_by_service":(true|false)\}\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, shape)) << r.out;
    // The offset can be wrong by at most half the round trip (with 2 ms to spare),
    // however the time was spent: on a loaded machine that can be several milliseconds.
    EXPECT_NEAR(7.25, std::stod(m[1]), std::stod(m[2]) / 2 + 0.002) << m[2];
    const double served = UnixTime(m[3], m[4]);
    EXPECT_GE(served, before + 7.25) << m[3];
    EXPECT_LE(served, after + 7.25) << m[3];
}

TEST(ChronexSyncJsonTest, ANameComesWithTheAddressItLedTo) {
    ChronyServer chrony("127.0.0.1", "");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ProcessResult r = ChronexSync({"--query", "localhost", "--json"});
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(0u, r.out.find(R"({"server":"localhost","address":"127.0.0.1",)")) << r.out;
}

// A failure is the same sentence on standard error, and for a script one object on standard
// output with its number and that sentence.
TEST(ChronexSyncJsonTest, FailureIsTheSentenceAndAnObjectOfItsNumber) {
    ProcessResult r = ChronexSync({"--query=127.0.2.9", "--json"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Query of 127.0.2.9 failed with error 10054 (no SNTP server on that host).\n", r.err);
    EXPECT_EQ("{\"error\":10054,\"message\":\"Query of 127.0.2.9 failed with error 10054 (no SNTP "
              "server on that host).\"}\n",
              r.out);
}

} // namespace

#include "child_process.h"
#include "chrony_server.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/timex.h>

namespace {

// chronex-sync, always run without the right to set the clock.
ProcessResult ChronexSync(std::vector<std::string> args) {
    args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
    return RunProgram(args);
}

TEST(ChronexSyncProgramTest, HelpVersionAndUsage) {
    ProcessResult version = ChronexSync({"--version"});
    EXPECT_EQ(0, version.exitStatus);
    EXPECT_EQ("chronex-sync 1.0.0.1\n", version.out);

    ProcessResult help = ChronexSync({"--help"});
    EXPECT_EQ(0, help.exitStatus);
    EXPECT_EQ(0u, help.out.find("Usage: chronex-sync [--nts [--ca-file FILE]] [SERVER]\n"))
        << help.out;
    EXPECT_EQ("", help.err);

    // A command-line error names what was wrong, then shows the usage.
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } bad[] = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--query"}, "option '--query' needs a server name"},
        {{"a", "b"}, "more than one server named"},
    };
    for (const auto& c : bad) {
        ProcessResult usage = ChronexSync(c.args);
        EXPECT_EQ(2, usage.exitStatus) << c.args[0];
        EXPECT_EQ("chronex-sync: " + c.reason + "\n" + help.out, usage.err) << c.args[0];
        EXPECT_EQ("", usage.out) << c.args[0];
    }
}

TEST(ChronexSyncProgramTest, ServerNamesAreCheckedAsTheDialogChecksThem) {
    const struct {
        std::string name;
        std::string err;
    } cases[] = {
        {"", "chronex-sync: Please enter the SNTP server name.\n"},
        {" \t ", "chronex-sync: Please enter the SNTP server name.\n"},
        {std::string(101, 'a'), "chronex-sync: Enter no more than 100 characters.\n"},
        {std::string(101, ' '), "chronex-sync: Enter no more than 100 characters.\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = ChronexSync({c.name});
        EXPECT_EQ(1, r.exitStatus) << c.name;
        EXPECT_EQ(c.err, r.err) << c.name;
        EXPECT_EQ("", r.out) << c.name;
    }
    // 100 characters are taken; this name then fails to resolve.
    ProcessResult longest = ChronexSync({std::string(96, 'a') + ".bad"});
    EXPECT_EQ(1, longest.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 11001\n",
              longest.out);
}

TEST(ChronexSyncProgramTest, QueryPrintsTheServersAnswer) {
    ChronyServer chrony("127.0.2.4", "+7.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ProcessResult r = ChronexSync({"--query", " 127.0.2.4 "});
    ASSERT_EQ(0, r.exitStatus) << r.err;
    std::istringstream lines(r.out);
    std::string server, stratum, leap, offset, delay, kept;
    lines >> server >> server >> stratum >> stratum >> leap >> leap >> offset >> offset >> delay >>
        delay >> kept >> kept;
    EXPECT_EQ("127.0.2.4", server);
    EXPECT_EQ("8", stratum);
    EXPECT_EQ("0", leap);
    EXPECT_EQ('+', offset[0]);
    // Wrong by at most half the round trip (plus this clock's millisecond), which on a loaded
    // machine can be several milliseconds.
    EXPECT_NEAR(7.25, std::stod(offset), std::stod(delay) / 2 + 0.002) << delay;
    // Six decimals; our clock reads whole milliseconds, so a delay near 0 may come out negative.
    EXPECT_TRUE(std::regex_match(offset, std::regex(R"([+-]\d+\.\d{6})"))) << offset;
    EXPECT_TRUE(std::regex_match(delay, std::regex(R"(-?0\.\d{6})"))) << delay;
    // As the kernel reports this machine's clock: marked synchronised while a service keeps it.
    timex state{};
    const int clockState = ::adjtimex(&state);
    const bool synchronised = clockState != TIME_ERROR && (state.status & STA_UNSYNC) == 0;
    EXPECT_EQ(synchronised ? "yes" : "no", kept) << r.out;
}

TEST(ChronexSyncProgramTest, FailuresAreOneSentenceWithTheErrorNumber) {
    ProcessResult query = ChronexSync({"--query", "127.0.2.9"});
    EXPECT_EQ(1, query.exitStatus);
    EXPECT_EQ("Query of 127.0.2.9 failed with error 10054 (no SNTP server on that host).\n",
              query.err);
    EXPECT_EQ("", query.out);

    ProcessResult sync = ChronexSync({"127.0.2.9"});
    EXPECT_EQ(1, sync.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 10054\n", sync.out);
}

TEST(ChronexSyncProgramTest, WithoutTheRightTheClockIsNotSet) {
    ChronyServer chrony("127.0.2.5");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ProcessResult r = ChronexSync({"127.0.2.5"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              r.out);
}

} // namespace

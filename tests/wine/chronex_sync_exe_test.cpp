// chronex-sync.exe, the Windows build, under Wine against real peers: chronyd, one shifted by
// a few seconds, and the scripted server. The whole test runs in a network namespace of its
// own; each program runs without CAP_SYS_TIME (tests/wine/run-in-wine).
#include "child_process.h"
#include "chrony_server.h"
#include "scripted_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

namespace {

// What the program prints, its Windows line ends (CR LF) made plain once checked.
ProcessResult SyncExe(const std::vector<std::string>& args) {
    std::vector<std::string> argv{CHRONEX_WINE_RUNNER, CHRONEX_WINDOWS_SYNC_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = RunProgram(argv);
    for (std::string* text : {&r.out, &r.err}) {
        const std::string crlf = std::regex_replace(*text, std::regex("\r\n"), "\n");
        EXPECT_EQ(std::string::npos, crlf.find('\r')) << "a bare CR";
        EXPECT_EQ(crlf.size() + std::size_t(std::count(crlf.begin(), crlf.end(), '\n')),
                  text->size())
            << "every line ends in CR LF";
        *text = crlf;
    }
    return r;
}

// A number of the report ("offset", "delay"), or a huge one where it is missing.
double FieldOf(const std::string& report, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(name + " ([-+]?[0-9.]+)\n")))
        return 1e9;
    return std::strtod(m[1].str().c_str(), nullptr);
}

class ChronexSyncExeTest : public testing::Test {
protected:
    void SetUp() override {
        struct stat info {};
        ASSERT_EQ(0, ::stat(CHRONEX_WINDOWS_SYNC_PROGRAM, &info))
            << CHRONEX_WINDOWS_SYNC_PROGRAM << " is missing: build it first with "
            << "cmake --preset windows64 && cmake --build --preset windows64";
    }
};

TEST_F(ChronexSyncExeTest, QueriesGiveChronysOffset) {
    const struct {
        const char* address;
        const char* shift;
        double offset;
    } cases[] = {{"127.0.2.31", "", 0.0}, {"127.0.2.32", "+3.25s", 3.25}};
    for (const auto& c : cases) {
        ChronyServer chrony(c.address, c.shift);
        ASSERT_TRUE(chrony.Ready()) << chrony.Log();
        const ProcessResult r = SyncExe({"--query", c.address});
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_EQ(0u, r.out.find(std::string("server ") + c.address + "\nstratum 8\nleap 0\n"))
            << r.out;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nclock_kept_by_service (yes|no)\n$")))
            << r.out;
        // Within 5 ms, and what a slow start of Wine's adds to the round trip: the offset's
        // error is at most half of that.
        EXPECT_NEAR(c.offset, FieldOf(r.out, "offset"), 0.005 + FieldOf(r.out, "delay") / 2)
            << r.out;
    }
}

TEST_F(ChronexSyncExeTest, WithoutTheRightTheClockIsNotSet) {
    // Windows without the privilege and Wine without CAP_SYS_TIME both refuse a step of seconds.
    ChronyServer chrony("127.0.2.33", "+3.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r = SyncExe({"127.0.2.33"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              r.out);
}

TEST_F(ChronexSyncExeTest, FailuresCarryTheirNumber) {
    ScriptedServer hostile("127.0.2.34", [](const Datagram& request) {
        const CSNTPTimestamp sent = RequestTransmit(request);
        Datagram reply = ServerReply(request, sent.AddSeconds(86400), sent.AddSeconds(86400));
        reply[31] ^= 1; // not quite our request's transmit time
        return reply;
    });
    ScriptedServer silent("127.0.2.35", [](const Datagram&) { return std::nullopt; });
    const struct {
        const char* server;
        int error;
    } cases[] = {{"127.0.2.34", 13}, {"a..b", 11001}, {"127.0.2.35", 10060}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult r = SyncExe({c.server});
        EXPECT_EQ(1, r.exitStatus) << c.server;
        EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned " +
                      std::to_string(c.error) + "\n",
                  r.out)
            << c.server;
        if (c.error == 10060) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
    EXPECT_EQ(1u, hostile.Requests().size());
    EXPECT_EQ(1u, silent.Requests().size());
}

TEST_F(ChronexSyncExeTest, CommandLineAsOnLinux) {
    const ProcessResult version = SyncExe({"--version"});
    EXPECT_EQ(0, version.exitStatus);
    EXPECT_EQ("chronex-sync 1.0.0.1\n", version.out);
    const ProcessResult native = RunProgram({CHRONEX_SYNC_PROGRAM, "--help"});
    const ProcessResult help = SyncExe({"--help"});
    EXPECT_EQ(0, help.exitStatus);
    EXPECT_EQ(native.out, help.out);
    const ProcessResult empty = SyncExe({" "});
    EXPECT_EQ(2, empty.exitStatus);
    EXPECT_EQ("chronex-sync: Please enter the SNTP server name.\n"
              "Try 'chronex-sync --help' for more information.\n",
              empty.err);
    EXPECT_EQ(2, SyncExe({"a", "b"}).exitStatus);
}

// Several samples, their requests spaced by the program's own waits, Windows' clock and timer.
TEST_F(ChronexSyncExeTest, SamplesAsOnLinux) {
    ChronyServer chrony("127.0.2.36", "+3.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = SyncExe({"--query", "127.0.2.36", "--samples=3", "--interval=0.3"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ(0, r.exitStatus) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\nsamples 3 of 3 answered\n")) << r.out;
    EXPECT_NEAR(3.25, FieldOf(r.out, "offset"), 0.005 + FieldOf(r.out, "delay") / 2) << r.out;
}

} // namespace

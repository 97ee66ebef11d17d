#include "child_process.h"
#include "chrony_server.h"
#include "sync/exchange_apart.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/timex.h>
#include <unistd.h>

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
    EXPECT_EQ(0u, help.out.find("Usage: chronex-sync [OPTION...] SERVER\n")) << help.out;
    EXPECT_EQ("", help.err);
}

// The elements of a command line of many copies of one, then the server.
std::vector<std::string> Repeated(const std::string& element, std::size_t copies,
                                  const std::string& server) {
    std::vector<std::string> args(copies, element);
    args.push_back(server);
    return args;
}

// A command-line error is one line naming what was wrong, then where to read the usage; the
// server name is checked as the dialog checks it, and printed with its control characters
// escaped.
TEST(ChronexSyncProgramTest, CommandLineErrorsAreOneLineAndStatus2) {
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--query"}, "option '--query' needs a server name"},
        {{"a", "b"}, "more than one server named"},
        {{"--samples=0", "a"}, "option '--samples' takes a number from 1 to 16, not '0'"},
        {{""}, "Please enter the SNTP server name."},
        {{"--query", " \t "}, "Please enter the SNTP server name."},
        {{std::string(101, 'a')}, "Enter no more than 100 characters."},
        {{std::string(101, ' ')}, "Enter no more than 100 characters."},
        // A port is the key exchange's: checked before anything is looked up or sent.
        {{"--query", "127.0.2.20:123"}, "server '127.0.2.20:123': a port goes with '--nts' only"},
        {{"127.0.2.20:123"}, "server '127.0.2.20:123': a port goes with '--nts' only"},
        {{"--nts", "--query", "127.0.2.20:0"},
         "server '127.0.2.20:0': the port is not a number from 1 to 65535"},
        {{"--nts", "127.0.2.20:99999"},
         "server '127.0.2.20:99999': the port is not a number from 1 to 65535"},
        {{"--nts", "--query", ":4460"}, "server ':4460': no host before the port"},
        // An IPv6 address is whole, without a zone index, and takes a port in brackets alone.
        {{"--query", "[::1]:123"}, "server '[::1]:123': a port goes with '--nts' only"},
        {{"--nts", "--query", "[::1]:0"},
         "server '[::1]:0': the port is not a number from 1 to 65535"},
        {{"--nts", "--query", "[::1"}, "server '[::1': not an IPv6 address"},
        {{"--query", "1::2::3"}, "server '1::2::3': not an IPv6 address"},
        {{"--query", "fe80::1%lo"},
         "server 'fe80::1%lo': an IPv6 address with a zone index is not taken"},
        {{"--nts", "::1", "--witness", "[fe80::1%lo]:4460"},
         "witness '[fe80::1%lo]:4460': an IPv6 address with a zone index is not taken"},
        // So are the witnesses'.
        {{"--witness", "127.0.2.21", "127.0.2.20"}, "option '--witness' goes with '--nts' only"},
        {{"--nts", "127.0.2.20", "--witness"}, "option '--witness' needs a server name"},
        {{"--nts", "--witness= ", "127.0.2.20"}, "witness ' ': not a server name"},
        {{"--nts", "127.0.2.20", "--witness", "127.0.2.21:0"},
         "witness '127.0.2.21:0': the port is not a number from 1 to 65535"},
        {{"--query", "a\nb\x1b[2J\\:123"},
         R"(server 'a\nb\033[2J\\:123': a port goes with '--nts' only)"},
        {{"--nts", "--witness=\n\t", "127.0.2.20"}, R"(witness '\n\011': not a server name)"},
        // A synchronisation's arguments go to its exchange in one record, which they must fit.
        {Repeated("--interval=0", 65528 / 13 + 1, "127.0.2.20"),
         "the arguments are too long: 65528 bytes at the most, with one to end each"},
    };
    for (const auto& c : cases) {
        const std::string line = testing::PrintToString(c.args).substr(0, 200);
        ProcessResult r = ChronexSync(c.args);
        EXPECT_EQ(2, r.exitStatus) << line;
        EXPECT_EQ("chronex-sync: " + c.reason +
                      "\nTry 'chronex-sync --help' for more information.\n",
                  r.err)
            << line;
        EXPECT_EQ("", r.out) << line;
    }
}

// No server named is no synchronisation of a server chosen for the user: the usage on standard
// error, status 2, nothing sent. Windows' "/?" and "-?" are --help, on either system.
TEST(ChronexSyncProgramTest, NoServerIsTheUsageAndAQuestionMarkIsTheHelp) {
    const ProcessResult help = ChronexSync({"--help"});
    ASSERT_EQ(0, help.exitStatus);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--nts"}, {"--samples=2", "--interval=0"}}) {
        const ProcessResult r = ChronexSync(args);
        EXPECT_EQ(2, r.exitStatus) << testing::PrintToString(args);
        EXPECT_EQ(help.out, r.err) << testing::PrintToString(args);
        EXPECT_EQ("", r.out);
    }
    for (const char* asked : {"/?", "-?"}) {
        const ProcessResult r = ChronexSync({"time.example", asked});
        EXPECT_EQ(0, r.exitStatus) << asked;
        EXPECT_EQ(help.out, r.out) << asked;
        EXPECT_EQ("", r.err) << asked;
    }
}

// Output that cannot be written is a failure, not a success with the text lost.
TEST(ChronexSyncProgramTest, AFailedWriteIsStatus1) {
    for (const char* option : {"--help", "--version"}) {
        ProcessResult r = RunProgram(
            {"/bin/sh", "-c", std::string(CHRONEX_SYNC_PROGRAM) + " " + option + " >/dev/full"});
        EXPECT_EQ(1, r.exitStatus) << option;
        EXPECT_EQ("chronex-sync: the output could not be written: No space left on device\n", r.err)
            << option;
    }
}

TEST(ChronexSyncProgramTest, TheLongestServerNameIsTaken) {
    // 100 characters are taken; this name then fails to resolve.
    ProcessResult longest = ChronexSync({std::string(96, 'a') + ".bad"});
    EXPECT_EQ(1, longest.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 11001\n"
              "(host not found)\n",
              longest.err);
}

// Arguments of 65528 bytes in all, each with the byte that ends it, fit the exchange's record:
// the synchronisation is tried.
TEST(ChronexSyncProgramTest, TheLongestArgumentsAreTaken) {
    std::vector<std::string> args = Repeated("--interval=0", 5028, "127.0.2.9");
    args.insert(args.begin(), 11, "--interval=00");
    std::size_t bytes = 0;
    for (const std::string& arg : args)
        bytes += arg.size() + 1;
    ASSERT_EQ(65528u, bytes);
    ProcessResult longest = ChronexSync(args);
    EXPECT_EQ(1, longest.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 10054\n"
              "(no SNTP server on that host)\n",
              longest.err);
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
    // Wrong by at most half the round trip (with 2 ms to spare), which on a loaded
    // machine can be several milliseconds.
    EXPECT_NEAR(7.25, std::stod(offset), std::stod(delay) / 2 + 0.002) << delay;
    // Six decimals. The exchange is timed to the microsecond, its arrival by the kernel: the
    // delay is never negative.
    EXPECT_TRUE(std::regex_match(offset, std::regex(R"([+-]\d+\.\d{6})"))) << offset;
    EXPECT_TRUE(std::regex_match(delay, std::regex(R"(0\.\d{6})"))) << delay;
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

    // A synchronisation's failure: the status line, then its number's words, on standard error.
    ProcessResult sync = ChronexSync({"127.0.2.9"});
    EXPECT_EQ(1, sync.exitStatus);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 10054\n"
              "(no SNTP server on that host)\n",
              sync.err);
    EXPECT_EQ("", sync.out);
}

TEST(ChronexSyncProgramTest, WithoutTheRightTheClockIsNotSet) {
    ChronyServer chrony("127.0.2.5");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ProcessResult r = ChronexSync({"127.0.2.5"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              r.err);
    EXPECT_EQ("", r.out);
}

// chronex-sync as the child that runs the exchanges of a process that may set the clock (on
// Windows): requests of a fixed size on its input, each answered in turn on its output, until
// the input ends.
ProcessResult ServeExchanges(const std::vector<ApartBytes>& requests, std::size_t cut = 0) {
    char path[] = "/tmp/chronex-requests-XXXXXX";
    const int file = ::mkstemp(path);
    for (const ApartBytes& request : requests)
        EXPECT_EQ(ssize_t(request.size()), ::write(file, request.data(), request.size()));
    EXPECT_EQ(0, ::ftruncate(file, ::lseek(file, 0, SEEK_CUR) - off_t(cut)));
    ::close(file);
    const ProcessResult r = RunProgram({CHRONEX_SYNC_PROGRAM, "--exchange-apart"}, [&] {
        const int input = ::open(path, O_RDONLY);
        return input >= 0 && ::dup2(input, STDIN_FILENO) == STDIN_FILENO;
    });
    ::unlink(path);
    return r;
}

TEST(ChronexSyncProgramTest, AsTheExchangesChildItAnswersEachRequestInTurn) {
    ChronyServer chrony("127.0.2.6", "+7.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r = ServeExchanges(
        {CommandRequestBytes({"--samples", "2", "--interval=0.1", "127.0.2.6"}),
         DialogRequestBytes({L"127.0.2.6", false, false}),
         DialogRequestBytes({L"127.0.2.7", false, false}), ApartBytes(apartRequestSize)});
    EXPECT_EQ(0, r.exitStatus) << "the input ended after a whole request";
    ASSERT_EQ(4 * apartAnswerSize, r.out.size());
    const auto answer = [&](std::size_t i, double& offset) {
        return ReadApartAnswer(
            std::span(reinterpret_cast<const std::uint8_t*>(r.out.data()) + i * apartAnswerSize,
                      apartAnswerSize),
            offset);
    };
    for (std::size_t i : {0, 1}) {
        double offset = 0;
        ASSERT_TRUE(answer(i, offset)) << i;
        EXPECT_NEAR(7.25, offset, 0.05) << i;
    }
    double offset = 0;
    EXPECT_EQ(err::connectionReset, answer(2, offset).error()) << "no server there";
    EXPECT_EQ(err::invalidParameter, answer(3, offset).error()) << "a request of no kind";
}

TEST(ChronexSyncProgramTest, AsTheExchangesChildAnInputEndedWithinARequestIsStatus1) {
    const ProcessResult r =
        ServeExchanges({ApartBytes(apartRequestSize), ApartBytes(apartRequestSize)}, 1);
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(apartAnswerSize, r.out.size()) << "the whole request before it is answered";
}

} // namespace

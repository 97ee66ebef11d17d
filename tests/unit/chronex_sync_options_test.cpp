#include "tools/options.h"
#include "tools/server_port.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Action = Options::Action;

Options Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "chronex-sync");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseOptions(int(args.size()), argv.data());
}

TEST(ChronexSyncOptionsTest, CommandLines) {
    const struct {
        std::vector<std::string> args;
        Action action;
        std::string server;
        bool json;
    } cases[] = {
        {{}, Action::Usage, "", false},
        {{"--nts", "--samples=2"}, Action::Usage, "", false},
        {{"/?"}, Action::Help, "", false},
        {{"-?"}, Action::Help, "", false},
        {{"time.example", "/?"}, Action::Help, "", false},
        {{"time-a-g.nist.gov"}, Action::Synchronise, "time-a-g.nist.gov", false},
        {{" padded "}, Action::Synchronise, " padded ", false},
        {{"-"}, Action::Synchronise, "-", false},
        {{"--query", "127.0.0.1"}, Action::Query, "127.0.0.1", false},
        {{"--query=127.0.0.1"}, Action::Query, "127.0.0.1", false},
        {{"--query="}, Action::Query, "", false},
        {{"--que=127.0.0.1"}, Action::Query, "127.0.0.1", false},
        {{"-q", "127.0.0.1"}, Action::Query, "127.0.0.1", false},
        {{"-q127.0.0.1"}, Action::Query, "127.0.0.1", false},
        {{"--query", "a", "--json"}, Action::Query, "a", true},
        {{"--json", "-q", "a"}, Action::Query, "a", true},
        {{"--query", "-odd-name"}, Action::Query, "-odd-name", false},
        {{"--", "-odd-name"}, Action::Synchronise, "-odd-name", false},
        {{"--", "--query"}, Action::Synchronise, "--query", false},
        {{"--help"}, Action::Help, "", false},
        {{"-h", "x"}, Action::Help, "", false},
        {{"--version"}, Action::Version, "", false},
        {{"-V"}, Action::Version, "", false},
    };
    for (const auto& c : cases) {
        const Options o = Parse(c.args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(c.action, o.action) << line << ": " << o.error;
        if (c.action == Action::Synchronise || c.action == Action::Query) {
            EXPECT_EQ(c.server, o.server) << line;
            EXPECT_EQ(c.json, o.json) << line;
        }
    }
}

// Each refusal names what was wrong, with the option as it was written; a number out of its
// bounds, or no plain decimal number, also with the value.
TEST(ChronexSyncOptionsTest, RefusalsNameTheOption) {
    const std::string samples = "option '--samples' takes a number from 1 to 16, not '";
    const std::string interval =
        "option '--interval' takes a number of seconds from 0 to 1024, not '";
    const std::string timeout =
        "option '--timeout' takes a number of seconds from 0.1 to 60, not '";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--bogus=1", "a"}, "unrecognised option '--bogus=1'"},
        {{"-x"}, "unrecognised option '-x'"},
        {{"-xV"}, "unrecognised option '-x'"},
        {{"a", "-x"}, "unrecognised option '-x'"},
        {{"--query"}, "option '--query' needs a server name"},
        {{"--qu"}, "option '--qu' needs a server name"},
        {{"-q"}, "option '-q' needs a server name"},
        {{"--help=x"}, "option '--help' takes no value"},
        {{"--json=yes", "-q", "a"}, "option '--json' takes no value"},
        {{"--query", "a", "b"}, "more than one server named"},
        {{"--query", "a", "--query", "b"}, "more than one server named"},
        {{"a", "b"}, "more than one server named"},
        {{"--json"}, "option '--json' goes with '--query' only"},
        {{"a", "--json"}, "option '--json' goes with '--query' only"},
        {{"--samples=0"}, samples + "0'"},
        {{"--samples=17"}, samples + "17'"},
        {{"--samples", "100"}, samples + "100'"},
        {{"--samples=-1"}, samples + "-1'"},
        {{"--samples=+2"}, samples + "+2'"},
        {{"--samples=2.0"}, samples + "2.0'"},
        {{"--samples="}, samples + "'"},
        {{"--samples= 2"}, samples + " 2'"},
        {{"--samp=x"}, "option '--samp' takes a number from 1 to 16, not 'x'"},
        {{"--samples"}, "option '--samples' needs a number"},
        {{"--interval=1024.001"}, interval + "1024.001'"},
        {{"--interval=1e3"}, interval + "1e3'"},
        {{"--interval=-0"}, interval + "-0'"},
        {{"--interval=0,5"}, interval + "0,5'"},
        {{"--interval=."}, interval + ".'"},
        {{"--interval=1.2.3"}, interval + "1.2.3'"},
        {{"--interval=4294967.296"}, interval + "4294967.296'"},
        {{"--interval", "nan"}, interval + "nan'"},
        {{"--timeout=0"}, timeout + "0'"},
        {{"--timeout=0.0999"}, timeout + "0.0999'"},
        {{"--timeout=60.001"}, timeout + "60.001'"},
        {{"--timeout=0x10"}, timeout + "0x10'"},
        {{"--timeout"}, "option '--timeout' needs a number"},
        {{"--interval"}, "option '--interval' needs a number"},
    };
    for (const auto& c : cases) {
        const Options o = Parse(c.args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(Action::Usage, o.action) << line;
        EXPECT_EQ(c.error, o.error) << line;
    }
}

// The numbers, parsed whatever the locale: decimal seconds to the millisecond, within bounds.
TEST(ChronexSyncOptionsTest, SamplesIntervalAndTimeout) {
    const struct {
        std::vector<std::string> args;
        int samples;
        std::uint32_t intervalMs;
        std::uint32_t timeoutMs;
    } cases[] = {
        {{}, 1, 4000, 5000},
        {{"--samples", "4"}, 4, 4000, 5000},
        {{"--samples=16", "-q", "a"}, 16, 4000, 5000},
        {{"--samples=01"}, 1, 4000, 5000},
        {{"--sam=2", "--interval=0"}, 2, 0, 5000},
        {{"--interval", "0.25", "--timeout", "0.1"}, 1, 250, 100},
        {{"--interval=.5", "--timeout=60"}, 1, 500, 60000},
        {{"--interval=1024", "--timeout=2."}, 1, 1024000, 2000},
        {{"--interval=1.0009", "--timeout=0.1009"}, 1, 1000, 100},
        {{"--interval=000007"}, 1, 7000, 5000},
        {{"--nts", "--samples", "9", "--query", "a"}, 9, 4000, 5000},
    };
    for (const auto& c : cases) {
        // A server named, where no --query names one: no server is a usage error of its own.
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--query") == args.end() &&
            std::find(args.begin(), args.end(), "-q") == args.end())
            args.push_back("time.example");
        const Options o = Parse(args);
        const std::string line = testing::PrintToString(args);
        EXPECT_NE(Action::Usage, o.action) << line << ": " << o.error;
        EXPECT_EQ(c.samples, o.samples) << line;
        EXPECT_EQ(c.intervalMs, o.intervalMs) << line;
        EXPECT_EQ(c.timeoutMs, o.timeoutMs) << line;
    }
}

// SERVER[:PORT]: a port from 1 to 65535 after a host, split at the first colon.
TEST(ChronexSyncOptionsTest, ServerAndPort) {
    const struct {
        std::wstring server;
        ServerPort form;
        std::wstring host;
        std::uint16_t port;
    } cases[] = {
        {L"time.example", ServerPort::None, L"time.example", 0},
        {L"time.example:4461", ServerPort::Given, L"time.example", 4461},
        {L"127.0.0.1:1", ServerPort::Given, L"127.0.0.1", 1},
        {L"h:65535", ServerPort::Given, L"h", 65535},
        {L"h:00123", ServerPort::Given, L"h", 123},
        {L"h:0", ServerPort::NotANumber, L"", 0},
        {L"h:65536", ServerPort::NotANumber, L"", 0},
        {L"h:99999", ServerPort::NotANumber, L"", 0},
        {L"h:000123", ServerPort::NotANumber, L"", 0},
        {L"h:", ServerPort::NotANumber, L"", 0},
        {L"h:+1", ServerPort::NotANumber, L"", 0},
        {L"h:1a", ServerPort::NotANumber, L"", 0},
        {L"h: 1", ServerPort::NotANumber, L"", 0},
        {L":4460", ServerPort::NoHost, L"", 0},
        // IPv6: bare alone, in brackets where a port may follow.
        {L"::1", ServerPort::None, L"::1", 0},
        {L"2001:db8::1", ServerPort::None, L"2001:db8::1", 0},
        {L"::ffff:127.0.0.1", ServerPort::None, L"::ffff:127.0.0.1", 0},
        {L"[::1]", ServerPort::None, L"::1", 0},
        {L"[::1]:123", ServerPort::Given, L"::1", 123},
        {L"[2001:db8::1]:4460", ServerPort::Given, L"2001:db8::1", 4460},
        {L"[::1]:0", ServerPort::NotANumber, L"", 0},
        {L"[::1]:", ServerPort::NotANumber, L"", 0},
        {L"[::1", ServerPort::NotAnAddress, L"", 0},
        {L"[::1]x", ServerPort::NotAnAddress, L"", 0},
        {L"[h]:123", ServerPort::NotAnAddress, L"", 0},
        {L"[127.0.0.1]", ServerPort::NotAnAddress, L"", 0},
        {L"1::2::3", ServerPort::NotAnAddress, L"", 0},
        {L"h:1:2", ServerPort::NotAnAddress, L"", 0},
        {L"::1:123", ServerPort::None, L"::1:123", 0}, // an address: its port needs brackets
        {L"fe80::1%lo", ServerPort::ZoneIndex, L"", 0},
        {L"[fe80::1%25lo]:4460", ServerPort::ZoneIndex, L"", 0},
    };
    for (const auto& c : cases) {
        std::wstring host;
        std::uint16_t port = 0;
        EXPECT_EQ(c.form, SplitServerPort(c.server, host, port))
            << testing::PrintToString(c.server);
        EXPECT_EQ(c.host, host) << testing::PrintToString(c.server);
        EXPECT_EQ(c.port, port) << testing::PrintToString(c.server);
    }
}

TEST(ChronexSyncOptionsTest, TheCallersArgumentsKeepTheirOrder) {
    std::vector<std::string> args = {"chronex-sync", "a", "--query", "b"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    const std::vector<char*> before = argv;
    argv.push_back(nullptr);
    EXPECT_EQ(Action::Usage, ParseOptions(int(args.size()), argv.data()).action);
    argv.pop_back();
    EXPECT_EQ(before, argv);
}

} // namespace

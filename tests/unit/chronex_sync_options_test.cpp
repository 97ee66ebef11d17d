#include "tools/options.h"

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
        {{}, Action::Synchronise, "time.nist.gov", false},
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

// Each refusal names what was wrong, with the option as it was written.
TEST(ChronexSyncOptionsTest, RefusalsNameTheOption) {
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
    };
    for (const auto& c : cases) {
        const Options o = Parse(c.args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(Action::Usage, o.action) << line;
        EXPECT_EQ(c.error, o.error) << line;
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

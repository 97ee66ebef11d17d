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
    } cases[] = {
        {{}, Action::Synchronise, "time.nist.gov"},
        {{"time-a-g.nist.gov"}, Action::Synchronise, "time-a-g.nist.gov"},
        {{" padded "}, Action::Synchronise, " padded "},
        {{"--query", "127.0.0.1"}, Action::Query, "127.0.0.1"},
        {{"-q", "127.0.0.1"}, Action::Query, "127.0.0.1"},
        {{"--", "-odd-name"}, Action::Synchronise, "-odd-name"},
        {{"--help"}, Action::Help, ""},
        {{"-h", "x"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"-V"}, Action::Version, ""},
        {{"--query"}, Action::Usage, ""},
        {{"--query", "a", "b"}, Action::Usage, ""},
        {{"--query", "a", "--query", "b"}, Action::Usage, ""},
        {{"a", "b"}, Action::Usage, ""},
        {{"--bogus"}, Action::Usage, ""},
        {{"-x"}, Action::Usage, ""},
    };
    for (const auto& c : cases) {
        const Options o = Parse(c.args);
        const std::string line = testing::PrintToString(c.args);
        EXPECT_EQ(c.action, o.action) << line;
        if (c.action == Action::Synchronise || c.action == Action::Query) {
            EXPECT_EQ(c.server, o.server) << line;
        }
    }
}

} // namespace

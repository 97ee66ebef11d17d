// The command line of chronex-sync.
#pragma once

#include <string>

inline constexpr const char* defaultServer = "time.nist.gov";

struct Options {
    enum class Action { Synchronise, Query, Help, Version, Usage };
    Action action = Action::Synchronise;
    std::string server = defaultServer;
    bool json = false; // --query's answer as one JSON object
    std::string error; // for Usage: what was wrong, naming the option
};

// Usage, with the reason in error, for anything it does not understand. The caller's argv is
// left as it was.
Options ParseOptions(int argc, char** argv);

extern const char* const usageText;

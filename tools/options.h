// The command line of chronex-sync.
#pragma once

#include <string>

inline constexpr const char* defaultServer = "time.nist.gov";

struct Options {
    enum class Action { Synchronise, Query, Help, Version, Usage };
    Action action = Action::Synchronise;
    std::string server = defaultServer;
};

// Usage for anything it does not understand.
Options ParseOptions(int argc, char** argv);

extern const char* const usageText;

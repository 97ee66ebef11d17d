// The command line of chronex-sync.
#pragma once

#include <string>

inline constexpr const char* defaultServer = "time.nist.gov";

struct Options {
    enum class Action { Synchronise, Query, Help, Version, Usage };
    Action action = Action::Synchronise;
    std::string server = defaultServer;
    bool json = false;  // --query's answer as one JSON object
    std::string error;  // for Usage: what was wrong, naming the option
    bool nts = false;   // authenticated by NTS: the server is then SERVER[:KE-PORT]
    std::string caFile; // certificates trusted for NTS besides the system's
};

// Usage, with the reason in error, for anything it does not understand. The caller's argv is
// left as it was.
Options ParseOptions(int argc, char** argv);

extern const char* const usageText;

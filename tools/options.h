// The command line of chronex-sync.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bounds of the numbers the options take. At most 16 samples: NTP's clock filter keeps 8,
// and more only keep a busy server busier. Intervals up to NTP's longest poll, 1024 seconds.
inline constexpr int maxSamples = 16;
inline constexpr std::uint32_t defaultIntervalMs = 4000; // NIST's least time between queries
inline constexpr std::uint32_t maxIntervalMs = 1024000;
inline constexpr std::uint32_t defaultTimeoutMs = 5000;
inline constexpr std::uint32_t minTimeoutMs = 100;
inline constexpr std::uint32_t maxTimeoutMs = 60000;

struct Options {
    enum class Action { Synchronise, Query, Help, Version, Usage };
    Action action = Action::Synchronise;
    std::string server;
    bool json = false;  // --query's answer as one JSON object
    std::string error;  // for Usage: what was wrong, naming the option; empty: no server named
    bool nts = false;   // authenticated by NTS: the server is then SERVER[:KE-PORT]
    std::string caFile; // certificates trusted for NTS besides the system's
    // HOST[:PORT] of each server of authenticated time asked, in order, to witness SERVER's time
    // when this clock is too far off for its certificate; the public ones when none is named.
    std::vector<std::string> witnesses;
    int samples = 1; // requests sent; the one with the lowest round-trip delay is used
    std::uint32_t intervalMs = defaultIntervalMs; // between the samples' requests
    std::uint32_t timeoutMs = defaultTimeoutMs;   // for each reply, and each key exchange
};

// Usage, with the reason in error, for anything it does not understand, and with no reason
// where no server is named: nothing is sent then. "/?" and "-?", which Windows' own tools
// take for their help, are --help. The caller's argv is left as it was.
Options ParseOptions(int argc, char** argv);

extern const char* const usageText;
// The line after a command-line error's reason.
extern const char* const tryHelpText;

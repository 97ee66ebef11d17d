#include "tools/options.h"

#include <cstring>
#include <getopt.h>
#include <vector>

const char* const usageText =
    "Usage: chronex-sync [--nts [--ca-file FILE]] [SERVER]\n"
    "  or:  chronex-sync --query SERVER [--json] [--nts [--ca-file FILE]]\n"
    "Sets the system clock from the SNTP server SERVER (default time.nist.gov).\n"
    "\n"
    "  -q, --query=SERVER  ask SERVER for the time and print the offset; the clock is\n"
    "                      left alone\n"
    "      --json          with --query: print the answer as one JSON object\n"
    "      --nts           authenticate the time with NTS: a key exchange with\n"
    "                      SERVER[:PORT] (port 4460 by default), then an authenticated\n"
    "                      NTP exchange; never falls back to unauthenticated time\n"
    "      --ca-file=FILE  with --nts: also trust the certificates in FILE (PEM)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the synchronisation or query failed, 2 for a\n"
    "command-line error.\n";

namespace {

// getopt_long's value for the option without a short form.
constexpr int jsonOption = 0x100;
constexpr int ntsOption = 0x101;
constexpr int caFileOption = 0x102;

const option longOptions[] = {
    {"query", required_argument, nullptr, 'q'},
    {"json", no_argument, nullptr, jsonOption},
    {"nts", no_argument, nullptr, ntsOption},
    {"ca-file", required_argument, nullptr, caFileOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

Options Only(Options::Action action) {
    Options options;
    options.action = action;
    return options;
}

Options Usage(std::string error) {
    Options options;
    options.action = Options::Action::Usage;
    options.error = std::move(error);
    return options;
}

// The option as it was written: "-q", or the long form up to any "=value".
std::string Written(const char* element, int value) {
    if (std::strncmp(element, "--", 2) == 0)
        return std::string(element, std::strcspn(element, "="));
    return std::string("-") + char(value);
}

// getopt_long's own messages differ between C libraries, so the reason is worded here from
// what it reports: optopt is 0 for an unknown long option, the option's value otherwise.
Options Refused(const char* element, int value) {
    if (value == 0)
        return Usage(std::string("unrecognised option '") + element + "'");
    if (value == 'q')
        return Usage("option '" + Written(element, value) + "' needs a server name");
    if (value == caFileOption)
        return Usage("option '" + Written(element, value) + "' needs a file name");
    if (value == jsonOption || value == ntsOption || value == 'h' || value == 'V')
        return Usage("option '" + Written(element, value) + "' takes no value");
    return Usage(std::string("unrecognised option '-") + char(value) + "'");
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    // getopt_long reorders the elements it is given: a copy keeps the caller's as they were.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    Options options;
    int servers = 0;
    opterr = 0; // the reasons are worded by Refused
    optind = 0; // a fresh start, also for a second parse in the same process
    for (int c; (c = getopt_long(argc, args.data(), "q:hV", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'h': return Only(Options::Action::Help);
        case 'V': return Only(Options::Action::Version);
        case 'q':
            options.action = Options::Action::Query;
            options.server = optarg;
            ++servers;
            break;
        case jsonOption: options.json = true; break;
        case ntsOption: options.nts = true; break;
        case caFileOption: options.caFile = optarg; break;
        default: return Refused(args[std::size_t(optind - 1)], optopt);
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.server = args[std::size_t(i)];
        ++servers;
    }
    if (servers > 1)
        return Usage("more than one server named");
    if (options.json && options.action != Options::Action::Query)
        return Usage("option '--json' goes with '--query' only");
    if (!options.caFile.empty() && !options.nts)
        return Usage("option '--ca-file' goes with '--nts' only");
    return options;
}

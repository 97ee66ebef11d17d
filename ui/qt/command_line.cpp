#include "command_line.h"

#include "version.h"
#include "without_display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

const char usageHead[] =
    "Usage: Chronex [OPTION]\n"
    "Opens the Chronex dialog, which sets the system clock from an SNTP server,\n"
    "plain or authenticated with NTS: pick a public server from its list, or type\n"
    "a host name, IPv4 or IPv6 address. A display is needed.\n";

const char optionsText[] =
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the dialog has closed, 1 when no display can be opened\n"
    "or the output could not be written, 2 for a command-line error.\n";

const char tryHelpText[] = "Try 'Chronex --help' for more information.\n";

const option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A command-line error: its reason on one line, then where to read how the program is used.
int UsageError(const std::string& reason) {
    std::fprintf(stderr, "Chronex: %s\n%s", reason.c_str(), tryHelpText);
    return 2;
}

// getopt_long's own messages differ between C libraries, so the reason is worded here from what
// it reports: optopt is 0 for an unknown (or, with an empty name, ambiguous) long option, 'h' or
// 'V' for a long option given a value, and the letter for an unknown short option.
std::string Refusal(const char* element) {
    if (optopt == 0)
        return std::string("unrecognised option '") + element + "'";
    if (optopt == 'h' || optopt == 'V')
        return "option '" + std::string(element, std::strcspn(element, "=")) + "' takes no value";
    return std::string("unrecognised option '-") + char(optopt) + "'";
}

// Written whole, or status 1 with the failure named (a full disk, a closed pipe).
int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "Chronex: the output could not be written: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    // getopt_long reorders the elements it is given: a copy keeps the caller's as they were.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    opterr = 0; // the reasons are worded by Refusal
    optind = 0;
    for (int c; (c = getopt_long(argc, args.data(), "hV", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'h': return Print(std::string(usageHead) + chronexSyncInstead + optionsText);
        case 'V': return Print("Chronex " CHRONEX_VERSION "\n");
        default: return UsageError(Refusal(args[std::size_t(optind - 1)]));
        }
    }
    if (optind < argc)
        return UsageError(std::string("unexpected argument '") + args[std::size_t(optind)] + "'");
    return std::nullopt;
}

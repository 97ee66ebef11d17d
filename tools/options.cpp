#include "tools/options.h"

#include <cstring>

const char* const usageText =
    "Usage: chronex-sync [SERVER]\n"
    "       chronex-sync --query SERVER\n"
    "Sets the system clock from the SNTP server SERVER (default time.nist.gov).\n"
    "\n"
    "  -q, --query SERVER  ask SERVER for the time and print the offset; the clock is\n"
    "                      left alone\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the synchronisation or query failed, 2 for a\n"
    "command-line error.\n";

namespace {

bool Is(const char* arg, const char* shortName, const char* longName) {
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    int servers = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.server = arg;
            ++servers;
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (Is(arg, "-h", "--help")) {
            return Options{Options::Action::Help, {}};
        } else if (Is(arg, "-V", "--version")) {
            return Options{Options::Action::Version, {}};
        } else if (Is(arg, "-q", "--query") && options.action != Options::Action::Query &&
                   i + 1 < argc) {
            options.action = Options::Action::Query;
            options.server = argv[++i];
            ++servers;
        } else {
            return Options{Options::Action::Usage, {}};
        }
    }
    if (servers > 1 || (options.action == Options::Action::Query && servers != 1))
        return Options{Options::Action::Usage, {}};
    return options;
}

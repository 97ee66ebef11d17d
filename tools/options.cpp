#include "tools/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <vector>

const char* const usageText =
    "Usage: chronex-sync [OPTION...] SERVER\n"
    "  or:  chronex-sync --query SERVER [--json] [OPTION...]\n"
    "Sets the system clock from the SNTP server SERVER (for example time.nist.gov).\n"
    "SERVER is a host name, IPv4 or IPv6 address; a port after an IPv6 address\n"
    "needs brackets: [2001:db8::1]:4460.\n"
    "\n"
    "  -q, --query=SERVER      ask SERVER for the time and print the offset; the clock\n"
    "                          is left alone\n"
    "      --json              with --query: print the answer as one JSON object\n"
    "      --samples=N         send N requests (1 to 16, default 1) and use the answer\n"
    "                          with the lowest round-trip delay\n"
    "      --interval=SECONDS  between the requests (0 to 1024, default 4: the least\n"
    "                          that NIST's servers allow)\n"
    "      --timeout=SECONDS   give each request at most this long, name lookups and\n"
    "                          NTS key exchange included (0.1 to 60, default 5)\n"
    "      --nts               authenticate the time with NTS: a key exchange with\n"
    "                          SERVER[:PORT] (port 4460 by default), then authenticated\n"
    "                          NTP exchanges; never falls back to unauthenticated time\n"
    "      --ca-file=FILE      with --nts: also trust the certificates in FILE (PEM)\n"
    "      --witness=HOST[:PORT]\n"
    "                          with --nts: a server of authenticated time that must\n"
    "                          agree with SERVER's time when this clock is too far\n"
    "                          off for SERVER's certificate (port 4460 by default);\n"
    "                          repeatable, asked in order, as many at once as are\n"
    "                          still needed, until two agree; without it, the\n"
    "                          public NTS servers are asked\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the synchronisation or query failed or the\n"
    "output could not be written, 2 for a command-line error.\n";

const char* const tryHelpText = "Try 'chronex-sync --help' for more information.\n";

namespace {

// getopt_long's value for the option without a short form.
constexpr int jsonOption = 0x100;
constexpr int ntsOption = 0x101;
constexpr int caFileOption = 0x102;
constexpr int intervalOption = 0x103;
constexpr int timeoutOption = 0x104;
constexpr int samplesOption = 0x105;
constexpr int witnessOption = 0x106;

const option longOptions[] = {
    {"query", required_argument, nullptr, 'q'},
    {"json", no_argument, nullptr, jsonOption},
    {"nts", no_argument, nullptr, ntsOption},
    {"ca-file", required_argument, nullptr, caFileOption},
    {"witness", required_argument, nullptr, witnessOption},
    {"samples", required_argument, nullptr, samplesOption},
    {"interval", required_argument, nullptr, intervalOption},
    {"timeout", required_argument, nullptr, timeoutOption},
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
    if (value == witnessOption)
        return Usage("option '" + Written(element, value) + "' needs a server name");
    if (value == samplesOption || value == intervalOption || value == timeoutOption)
        return Usage("option '" + Written(element, value) + "' needs a number");
    if (value == jsonOption || value == ntsOption || value == 'h' || value == 'V')
        return Usage("option '" + Written(element, value) + "' takes no value");
    return Usage(std::string("unrecognised option '-") + char(value) + "'");
}

// The element in which the option just read was written: the one before its value, when the
// value came as an element of its own.
const char* Element(const std::vector<char*>& args, const char* value) {
    const char* last = args[std::size_t(optind - 1)];
    return last == value ? args[std::size_t(optind - 2)] : last;
}

// Whole milliseconds of a decimal number of seconds such as "4", "0.25" or ".5": digits with
// at most one point, nothing else (no sign, exponent or spaces), digits past the millisecond
// dropped. Nothing for other text or more than 6 digits before the point.
std::optional<std::uint32_t> Milliseconds(const char* text) {
    std::uint32_t whole = 0;
    std::size_t digits = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits) {
        if (digits == 6)
            return std::nullopt;
        whole = whole * 10 + std::uint32_t(*c - '0');
    }
    std::uint32_t fraction = 0;
    std::uint32_t scale = 100;
    if (*c == '.') {
        for (++c; *c >= '0' && *c <= '9'; ++c, ++digits) {
            fraction += std::uint32_t(*c - '0') * scale;
            scale /= 10;
        }
    }
    if (*c != '\0' || digits == 0)
        return std::nullopt;
    return whole * 1000 + fraction;
}

// The option's value in milliseconds from low to high, or the refusal naming the bounds.
bool InRange(const char* element, int value, std::uint32_t low, std::uint32_t high,
             std::uint32_t& milliseconds, std::string& error) {
    const std::optional<std::uint32_t> ms = Milliseconds(optarg);
    if (ms && *ms >= low && *ms <= high) {
        milliseconds = *ms;
        return true;
    }
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "%g to %g", low / 1000.0, high / 1000.0);
    error = "option '" + Written(element, value) + "' takes a number of seconds from " + bounds +
            ", not '" + optarg + "'";
    return false;
}

bool SampleCount(const char* element, int& samples, std::string& error) {
    const std::size_t length = std::strlen(optarg);
    if (length > 0 && length <= 2 && std::strspn(optarg, "0123456789") == length) {
        samples = std::atoi(optarg);
        if (samples >= 1 && samples <= maxSamples)
            return true;
    }
    error = "option '" + Written(element, samplesOption) + "' takes a number from 1 to " +
            std::to_string(maxSamples) + ", not '" + optarg + "'";
    return false;
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    // getopt_long reorders the elements it is given: a copy keeps the caller's as they were.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/?") == 0 || std::strcmp(argv[i], "-?") == 0)
            return Only(Options::Action::Help);
    }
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
        case witnessOption: options.witnesses.push_back(optarg); break;
        case samplesOption:
            if (!SampleCount(Element(args, optarg), options.samples, options.error))
                return Usage(options.error);
            break;
        case intervalOption:
            if (!InRange(Element(args, optarg), c, 0, maxIntervalMs, options.intervalMs,
                         options.error))
                return Usage(options.error);
            break;
        case timeoutOption:
            if (!InRange(Element(args, optarg), c, minTimeoutMs, maxTimeoutMs, options.timeoutMs,
                         options.error))
                return Usage(options.error);
            break;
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
    if (!options.witnesses.empty() && !options.nts)
        return Usage("option '--witness' goes with '--nts' only");
    if (servers == 0)
        return Usage("");
    return options;
}

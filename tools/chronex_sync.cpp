// chronex-sync: one synchronisation or one query from the command line, for headless
// machines, scripts and measurement.
#include "platform/system.h"
#include "platform/time_service.h"
#include "res/messages.h"
#include "sntp/client.h"
#include "sync/dialog_exchange.h"
#include "sync/exchange_apart.h"
#include "sync/nts_cookie_jar.h"
#include "sync/server_name.h"
#include "sync/status_text.h"
#include "sync/synchronise_clock.h"
#include "tls/far_clock.h"
#include "tls/nts_query.h"
#include "tools/options.h"
#include "tools/query_report.h"
#include "tools/samples.h"
#include "tools/server_port.h"
#include "tools/trust_file.h"
#include "version.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

namespace {

std::optional<std::wstring> Widen(const std::string& text) {
    std::wstring wide;
    std::mbstate_t state{};
    const char* next = text.c_str();
    const char* end = next + text.size();
    while (next < end) {
        wchar_t c;
        const std::size_t n = std::mbrtowc(&c, next, std::size_t(end - next), &state);
        if (n == std::size_t(-1) || n == std::size_t(-2))
            return std::nullopt;
        wide.push_back(c);
        next += n == 0 ? 1 : n;
    }
    return wide;
}

int Refuse(const std::wstring& message) {
    std::fprintf(stderr, "chronex-sync: %s\n", LocaleText(message).c_str());
    return 1;
}

// A command-line error: its reason on one line, then where to read how the program is used.
int UsageError(const std::string& reason) {
    std::fprintf(stderr, "chronex-sync: %s\n%s", reason.c_str(), tryHelpText);
    return 2;
}

// The server name as the dialog takes it: at most 100 characters, then trimmed, not empty.
// Nothing, with the refusal printed, for any other.
std::optional<std::wstring> ServerName(const std::string& argument) {
    std::optional<std::wstring> name = Widen(argument);
    if (!name) {
        UsageError("the server name is not valid text here.");
        return std::nullopt;
    }
    if (name->size() > maxServerNameLength) {
        UsageError(LocaleText(serverTooLongMessage));
        return std::nullopt;
    }
    TrimServerName(*name);
    if (name->empty()) {
        UsageError(LocaleText(emptyServerMessage));
        return std::nullopt;
    }
    return name;
}

bool StartSocketLibrary() {
    const sys::NetworkStart network = sys::StartNetwork();
    if (network == sys::NetworkStart::failed)
        return Refuse(socketStartFailedMessage), false;
    if (network == sys::NetworkStart::otherVersion)
        Refuse(socketVersionMessage);
    return true;
}

// The server's form, checked before anything is sent: an IPv6 address whole and without a zone
// index, a port only with --nts, and then a number from 1 to 65535 after a host. False, with the
// refusal printed, for any other. what: "server", or "witness" for one of --witness.
bool ServerFormAccepted(const std::wstring& server, bool nts, const char* what = "server") {
    std::wstring host;
    std::uint16_t port = 0;
    const ServerPort form = SplitServerPort(server, host, port);
    if (form == ServerPort::None || (nts && form == ServerPort::Given))
        return true;
    const std::string named = std::string(what) + " '" + PrintedName(server) + "': ";
    if (form == ServerPort::NotAnAddress)
        return UsageError(named + "not an IPv6 address"), false;
    if (form == ServerPort::ZoneIndex)
        return UsageError(named + "an IPv6 address with a zone index is not taken"), false;
    if (!nts)
        return UsageError(named + "a port goes with '--nts' only"), false;
    if (form == ServerPort::NoHost)
        return UsageError(named + "no host before the port"), false;
    return UsageError(named + "the port is not a number from 1 to 65535"), false;
}

// The key exchange's server of --nts: SERVER[:PORT], of a form already accepted. A certificate
// wrong in its dates alone passes, to be judged at the server's time.
NtsKeServer KeServer(const std::wstring& server, const Options& options) {
    NtsKeServer ke;
    ke.host = server;
    ke.extraTrustFile = TrustFileToRead(options.caFile);
    ke.leaveDatesOpen = true;
    SplitServerPort(server, ke.host, ke.port);
    DropRootDot(ke.host); // of a host before its port
    return ke;
}

// A witness of --witness as text, without the blanks around it; nothing for text that is not
// valid here.
std::optional<std::wstring> WitnessName(const std::string& argument) {
    std::optional<std::wstring> name = Widen(argument);
    if (name)
        TrimServerName(*name);
    return name;
}

// Each witness's form, checked as the server's is. False, with the refusal printed, for any
// other.
bool WitnessesAccepted(const Options& options) {
    for (const std::string& witness : options.witnesses) {
        const std::optional<std::wstring> name = WitnessName(witness);
        if (!name)
            return UsageError("a witness's name is not valid text here."), false;
        if (name->empty())
            return UsageError("witness '" + PrintedName(*Widen(witness)) + "': not a server name"),
                   false;
        if (!ServerFormAccepted(*name, true, "witness"))
            return false;
    }
    return true;
}

// The witnesses of a far-off clock's time: those of --witness, or the public servers.
std::vector<NtsKeServer> Witnesses(const std::wstring& server, const Options& options) {
    const NtsKeServer ke = KeServer(server, options);
    if (options.witnesses.empty())
        return ListedWitnesses(ke, sys::WitnessServers());
    std::vector<NtsKeServer> named;
    for (const std::string& witness : options.witnesses)
        named.push_back(KeServer(WitnessName(witness).value_or(L""), options));
    return NamedWitnesses(ke, named);
}

// The exchanges the options ask for, one after another with one server, each within the
// time limit from its start, name lookups included: plain, or authenticated by NTS, each with a
// cookie of the last key exchange or one that an authenticated reply brought, and a new key
// exchange only once none is left. The name is looked up until it gives an address (plain:
// until one answers), which is kept from then on, so that every sample is of one server even
// where the name leads to several: a server behind the same name may not read another's cookies.
class Exchanges {
public:
    Exchanges(const std::wstring& server, const Options& options)
        : m_host(server), m_options(options) {}

    sys::Result Ask(SNTPResponse& response) {
        const Deadline deadline = DeadlineIn(m_options.timeoutMs);
        m_awaited = Awaited::Nothing;
        const sys::Result answered =
            m_options.nts ? AskNts(deadline, response) : AskPlain(deadline, response);
        if (answered.error() == err::timedOut && m_awaited == Awaited::Nothing)
            m_awaited = Awaited::Reply;
        return answered;
    }

    // The server certificate's subject, once a key exchange has passed.
    const std::string& Subject() const { return m_subject; }
    // After a failure: what did not answer in time, if anything.
    Awaited LastAwaited() const { return m_awaited; }
    // The NTS query of the sample of that index (in the order asked): its certificate's
    // judgement.
    const NtsQuery& Sent(int sample) const { return m_sent[std::size_t(sample)]; }

private:
    sys::Result AskPlain(Deadline deadline, SNTPResponse& response) {
        std::vector<sys::IpAddress> addresses;
        if (m_answered) {
            addresses = {m_answered};
        } else if (const sys::Result found = ResolveBy(m_host, deadline, addresses, m_awaited);
                   !found) {
            return found;
        }
        const sys::Result answered = Client(deadline).QueryAddresses(addresses, response);
        if (answered)
            m_answered = response.serverAddress;
        return answered;
    }

    sys::Result AskNts(Deadline deadline, SNTPResponse& response) {
        m_sent.emplace_back(); // one for each request, so that a sample's index finds its own
        if (m_cookies.Count() == 0) {
            if (const sys::Result exchanged = KeyExchange(deadline); !exchanged)
                return exchanged;
        }
        if (!m_cookies.Take(m_sent.back()))
            return err::invalidData; // a key exchange that gave no cookie
        NtsCookies fresh;
        const sys::Result answered =
            Client(deadline).QueryServerNts(m_sent.back(), response, &fresh);
        if (answered)
            m_cookies.Add(m_sent.back(), std::move(fresh));
        return answered;
    }

    sys::Result KeyExchange(Deadline deadline) {
        NtsKeServer ke = KeServer(m_host, m_options);
        if (m_keAddress)
            ke.addresses = {m_keAddress};
        NtsSession session;
        const sys::Result prepared = PrepareNtsQueries(ke, MsLeft(deadline), session);
        if (session.keAddress)
            m_keAddress = session.keAddress;
        m_awaited = session.awaited;
        if (!prepared)
            return prepared;
        // Its cookies share its keys and addresses, as a reply's new ones share those of the
        // query it answered.
        NtsCookies cookies;
        for (NtsQuery& query : session.queries)
            cookies.push_back(std::move(query.cookie));
        if (!session.queries.empty())
            m_cookies.Add(session.queries.front(), std::move(cookies));
        m_subject = std::move(session.subject);
        return {};
    }

    // A client that waits for the reply no longer than the exchange has left.
    static CSNTPClient Client(Deadline deadline) {
        CSNTPClient client;
        client.m_timeoutMs = MsLeft(deadline);
        return client;
    }

    std::wstring m_host;
    const Options& m_options;
    sys::IpAddress m_answered;    // plain: the address that answered first
    sys::IpAddress m_keAddress;   // NTS: where the key exchanges go
    NtsCookieJar m_cookies;       // NTS: the cookies not yet sent
    std::vector<NtsQuery> m_sent; // each request's, in the order asked
    std::string m_subject;
    Awaited m_awaited = Awaited::Nothing;
};

// Every sample the options ask for; the index of the one to use, or -1 when none answered.
int Sampled(Exchanges& exchanges, const Options& options, std::vector<Sample>& samples) {
    return TakeSamples(
        options.samples, options.intervalMs,
        [&](SNTPResponse& response) { return exchanges.Ask(response); }, samples);
}

// The answer used, where its key exchange found the certificate wrong in its dates alone at this
// clock's time: checked at the server's time and by the witnesses, of whom agreed tells how
// many agreed (0 where the clock was right). Fails with err::certExpired.
sys::Result Witnessed(const std::wstring& server, const Options& options,
                      const Exchanges& exchanges, int sample, const SNTPResponse& response,
                      int& agreed) {
    agreed = 0;
    if (!options.nts || !exchanges.Sent(sample).datesFailed)
        return {};
    CSNTPClient client;
    client.m_timeoutMs = options.timeoutMs;
    return TimeWitnessed(exchanges.Sent(sample), response, Witnesses(server, options), client,
                         agreed);
}

int Query(const std::wstring& server, const Options& options) {
    Exchanges exchanges(server, options);
    std::vector<Sample> samples;
    const int best = Sampled(exchanges, options, samples);
    int witnesses = 0;
    // With no answer, the last failure is the one reported.
    const sys::Result used = best < 0 ? sys::Result(samples.back().error)
                                      : Witnessed(server, options, exchanges, best,
                                                  samples[std::size_t(best)].response, witnesses);
    if (!used) {
        // The sentence for whoever reads, and under --json the object for a script as well.
        const Awaited late = exchanges.LastAwaited();
        std::fputs(QueryFailure(server, used.error(), options.timeoutMs, late).c_str(), stderr);
        if (options.json)
            std::fputs(FailureJson(server, used.error(), options.timeoutMs, late).c_str(), stdout);
        return 1;
    }
    // The offsets as a synchronisation would apply them.
    for (Sample& sample : samples)
        sample.response.localClockOffset = ClockMove(sample.response.localClockOffset);
    const SNTPResponse& response = samples[std::size_t(best)].response;
    const bool kept = ClockKeptByTimeService();
    const std::string* certificate = options.nts ? &exchanges.Subject() : nullptr;
    const std::vector<Sample>* all = options.samples > 1 ? &samples : nullptr;
    const std::string answer =
        options.json ? QueryJson(server, response, kept, certificate, all, witnesses)
                     : QueryReport(server, response, kept, certificate, all, witnesses);
    std::fputs(answer.c_str(), stdout);
    return 0;
}

// A synchronisation's exchange: every sample the options ask for, and the one used with its
// witnesses where a far-off clock needs them.
sys::Result SynchronisationExchange(const std::wstring& server, const Options& options,
                                    SNTPResponse& response) {
    Exchanges exchanges(server, options);
    std::vector<Sample> samples;
    const int best = Sampled(exchanges, options, samples);
    if (best < 0)
        return samples.back().error;
    response = samples[std::size_t(best)].response;
    int witnesses = 0; // the status line is the same either way
    return Witnessed(server, options, exchanges, best, response, witnesses);
}

// The exchange of a command line (sys::ApartCall): its options read again, as the process that
// sets the clock has already accepted them.
void ServeCommand(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer) {
    std::vector<std::string> arguments;
    sys::Result outcome = err::invalidParameter;
    SNTPResponse response{};
    if (ReadCommandRequest(request, arguments)) {
        std::vector<char*> argv{const_cast<char*>("chronex-sync")};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const Options options = ParseOptions(int(argv.size() - 1), argv.data());
        const std::optional<std::wstring> server = options.action == Options::Action::Synchronise
                                                       ? ServerName(options.server)
                                                       : std::nullopt;
        if (server)
            outcome = SynchronisationExchange(*server, options, response);
    }
    WriteApartAnswer(outcome, response.localClockOffset, answer);
}

// Every exchange run apart, by its request's kind: chronex-sync's own, or the dialog's.
void ServeExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer) {
    switch (KindOf(request)) {
    case ApartKind::command: ServeCommand(request, answer); return;
    case ApartKind::dialog: ServeDialogExchange(request, answer); return;
    default: WriteApartAnswer(err::invalidParameter, 0, answer); return;
    }
}

// How long the exchange apart may take: each sample's time limit and the waits between them
// (each doubled by a server's RATE at the most), and for authenticated time the key exchange and
// query of each witness a far-off clock may ask; then the child's start.
std::uint32_t ExchangeLimitMs(const Options& options) {
    std::uint64_t steps = std::uint64_t(options.samples);
    if (options.nts)
        steps += 2 * (options.witnesses.empty() ? listedWitnessesAsked : options.witnesses.size());
    const std::uint64_t limit =
        steps * options.timeoutMs + LongestWaitsMs(options.samples, options.intervalMs) + 10000;
    return std::uint32_t(std::min<std::uint64_t>(limit, UINT32_MAX));
}

// The exchange runs apart from the right to set the clock, which this process keeps; the
// request carries the arguments as they came.
// The status line of a success on standard output, with the move the clock made; a failure's on
// standard error, with the words of its number on the next line.
int Synchronise(const ApartBytes& request, const Options& options) {
    ApartOutcome outcome;
    const std::wstring status =
        SynchroniseApart(ServeExchange, request, ExchangeLimitMs(options), nullptr, &outcome);
    if (IsSuccessText(status)) {
        std::fputs(LocaleText(status).c_str(), stdout);
        std::printf("offset %+.6f\n", ClockMove(outcome.offset));
        return 0;
    }
    std::fputs(LocaleText(status).c_str(), stderr);
    const std::string words =
        outcome.exchanged ? "" : FailureWords(outcome.exchanged.error(), options.timeoutMs);
    if (!words.empty())
        std::fprintf(stderr, "(%s)\n", words.c_str());
    return 1;
}

// The child that runs the exchanges of a process that may set the clock: without the right, and
// reading its requests until its parent closes its input.
int ServeExchanges() {
    sys::DropClockRight();
    sys::StartNetwork(); // a failure is each exchange's, with its number
    return sys::ServeApart(ServeExchange, apartRequestSize, apartAnswerSize) ? 0 : 1;
}

// The exit status, made 1 if what was printed could not all be written (a full disk, a closed
// pipe).
int Written(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "chronex-sync: the output could not be written: %s\n",
                 std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    sys::LowerClockRight();
    std::setlocale(LC_CTYPE, ""); // only the character encoding is used
    if (argc == 2 && std::strcmp(argv[1], sys::apartOption) == 0)
        return ServeExchanges();

    const Options options = ParseOptions(argc, argv);
    // What root was told to trust, and the TLS module, stay at hand once root is given up.
    KeepTrustFileReadable(options.caFile);
    if (options.nts)
        PrepareNts();
    // Only a synchronisation sets the clock: it holds the right apart from all that reads the
    // network; every other run gives the right up before it does anything.
    if (options.action == Options::Action::Synchronise)
        sys::KeepClockRightApart(SetClockFromOffset, sys::Asker::command);
    else
        sys::DropClockRight();
    switch (options.action) {
    case Options::Action::Usage:
        if (options.error.empty())
            return std::fputs(usageText, stderr), 2; // no server: nothing to do
        return UsageError(options.error);
    case Options::Action::Help: std::fputs(usageText, stdout); return Written(0);
    case Options::Action::Version: std::puts("chronex-sync " CHRONEX_VERSION); return Written(0);
    default: break;
    }

    const std::optional<std::wstring> server = ServerName(options.server);
    if (!server || !ServerFormAccepted(*server, options.nts) || !WitnessesAccepted(options))
        return 2;
    if (!options.caFile.empty()) {
        if (const std::optional<std::string> problem = TrustFileProblem(options.caFile))
            return UsageError(*problem);
    }
    // A synchronisation's arguments go to its exchange in one request, which they must fit.
    ApartBytes request;
    if (options.action == Options::Action::Synchronise) {
        request = CommandRequestBytes(std::vector<std::string>(argv + 1, argv + argc));
        if (KindOf(request) == ApartKind::none)
            return UsageError(
                "the arguments are too long: " + std::to_string(commandArgumentsSize) +
                " bytes at the most, with one to end each");
    }
    if (!StartSocketLibrary())
        return 1;
    if (options.action == Options::Action::Query)
        return Written(Query(*server, options));
    return Written(Synchronise(request, options));
}

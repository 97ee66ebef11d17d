// chronex-sync: one synchronisation or one query from the command line, for headless
// machines, scripts and measurement.
#include "platform/system_calls.h"
#include "platform/time_service.h"
#include "res/messages.h"
#include "sntp/client.h"
#include "sync/server_name.h"
#include "sync/status_text.h"
#include "sync/synchronise_clock.h"
#include "tls/nts_query.h"
#include "tools/options.h"
#include "tools/query_report.h"
#include "version.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <optional>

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

std::string Narrow(const std::wstring& text) {
    std::string narrow(4 * text.size() + 1, '\0');
    const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), int(text.size()),
                                      narrow.data(), int(narrow.size()), nullptr, nullptr);
    narrow.resize(std::size_t(n));
    return narrow;
}

int Refuse(const std::wstring& message) {
    std::fprintf(stderr, "chronex-sync: %s\n", Narrow(message).c_str());
    return 1;
}

// The server name as the dialog takes it: at most 100 characters, then trimmed, not empty.
std::optional<std::wstring> ServerName(const std::string& argument, int& status) {
    std::optional<std::wstring> name = Widen(argument);
    status = 1;
    if (!name) {
        std::fprintf(stderr, "chronex-sync: the server name is not valid text here.\n");
        return std::nullopt;
    }
    if (name->size() > maxServerNameLength) {
        Refuse(serverTooLongMessage);
        return std::nullopt;
    }
    TrimServerName(*name);
    if (name->empty()) {
        Refuse(emptyServerMessage);
        return std::nullopt;
    }
    return name;
}

bool StartSocketLibrary() {
    winsock::WSADATA data{};
    if (winsock::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return Refuse(socketStartFailedMessage), false;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2)
        Refuse(socketVersionMessage);
    return true;
}

// The key exchange's server of --nts: SERVER[:PORT]. FALSE for a port that is no number from 1
// to 65535.
bool KeServer(const std::wstring& server, const Options& options, NtsKeServer& ke) {
    ke.host = server;
    ke.extraTrustFile = options.caFile;
    const std::size_t colon = server.rfind(L':');
    if (colon == std::wstring::npos)
        return true;
    const std::wstring port = server.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of(L"0123456789") != port.npos)
        return false;
    const unsigned long number = std::wcstoul(port.c_str(), nullptr, 10);
    if (number == 0 || number > 65535)
        return false;
    ke.host = server.substr(0, colon);
    ke.port = std::uint16_t(number);
    return !ke.host.empty();
}

// The query the options ask for: plain, or the key exchange and then the authenticated one, in
// which case subject is the server certificate's.
BOOL Ask(const std::wstring& server, const Options& options, SNTPResponse& response,
         std::string& subject) {
    if (!options.nts)
        return CSNTPClient().QueryServer(server, response);
    NtsKeServer ke;
    NtsQuery query;
    if (!KeServer(server, options, ke)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return PrepareNtsQuery(ke, CSNTPClient().m_timeoutMs, query, subject) &&
           CSNTPClient().QueryServerNts(query, response);
}

int Query(const std::wstring& server, const Options& options) {
    SNTPResponse response{};
    std::string subject;
    if (!Ask(server, options, response, subject)) {
        std::fputs(QueryFailure(Narrow(server), GetLastError()).c_str(), stderr);
        return 1;
    }
    // The offset as a synchronisation would apply it.
    response.localClockOffset = ClockMove(response.localClockOffset);
    const bool kept = ClockKeptByTimeService();
    const std::string* certificate = options.nts ? &subject : nullptr;
    const std::string answer = options.json
                                   ? QueryJson(server, response, kept, certificate)
                                   : QueryReport(Narrow(server), response, kept, certificate);
    std::fputs(answer.c_str(), stdout);
    return 0;
}

int Synchronise(const std::wstring& server, const Options& options) {
    const std::wstring status = SynchroniseClockBy([&](SNTPResponse& response) {
        std::string subject;
        return Ask(server, options, response, subject);
    });
    std::fputs(Narrow(status).c_str(), stdout);
    return IsSuccessText(status) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    sys::LowerClockPrivilege();
    std::setlocale(LC_CTYPE, ""); // only the character encoding is used

    const Options options = ParseOptions(argc, argv);
    switch (options.action) {
    case Options::Action::Usage:
        std::fprintf(stderr, "chronex-sync: %s\n%s", options.error.c_str(), usageText);
        return 2;
    case Options::Action::Help: std::fputs(usageText, stdout); return 0;
    case Options::Action::Version: std::puts("chronex-sync " CHRONEX_VERSION); return 0;
    default: break;
    }

    int status = 0;
    const std::optional<std::wstring> server = ServerName(options.server, status);
    if (!server)
        return status;
    if (!StartSocketLibrary())
        return 1;
    return options.action == Options::Action::Query ? Query(*server, options)
                                                    : Synchronise(*server, options);
}

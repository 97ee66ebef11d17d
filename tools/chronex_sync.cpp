// chronex-sync: one synchronisation or one query from the command line, for headless
// machines, scripts and measurement.
#include "platform/system_calls.h"
#include "platform/time_service.h"
#include "res/messages.h"
#include "sntp/client.h"
#include "sync/server_name.h"
#include "sync/status_text.h"
#include "sync/synchronise_clock.h"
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

int Query(const std::wstring& server, bool json) {
    CSNTPClient client;
    SNTPResponse response{};
    if (!client.QueryServer(server, response)) {
        std::fputs(QueryFailure(Narrow(server), GetLastError()).c_str(), stderr);
        return 1;
    }
    // The offset as a synchronisation would apply it.
    response.localClockOffset = ClockMove(response.localClockOffset);
    const bool kept = ClockKeptByTimeService();
    const std::string answer =
        json ? QueryJson(server, response, kept) : QueryReport(Narrow(server), response, kept);
    std::fputs(answer.c_str(), stdout);
    return 0;
}

int Synchronise(const std::wstring& server) {
    const std::wstring status = SynchroniseClock(server);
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
    return options.action == Options::Action::Query ? Query(*server, options.json)
                                                    : Synchronise(*server);
}

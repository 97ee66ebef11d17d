#include "tls/nts_module.h"

// The module holds its own copy of the platform layer, and so its own socket library state and
// last error: it starts the one and hands the other back.
extern "C" __attribute__((visibility("default"))) DWORD
ChronexPrepareNtsQueries(const NtsKeServer& server, DWORD timeoutMs, std::vector<NtsQuery>& queries,
                         std::string& subject) {
    winsock::WSADATA data{};
    if (winsock::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return WSANOTINITIALISED;
    return PrepareNtsQueries(server, timeoutMs, queries, subject) ? ERROR_SUCCESS : GetLastError();
}

// The loader takes the entry through this type: a change of either fails the build.
[[maybe_unused]] static constexpr NtsModuleEntry entryHasItsType = &ChronexPrepareNtsQueries;

#include "tls/linux/nts_module.h"

extern "C" __attribute__((visibility("default"))) sys::Error
ChronexPrepareNtsQueries(const NtsKeServer& server, std::uint32_t timeoutMs, NtsSession& session) {
    return PrepareNtsQueries(server, timeoutMs, session).error();
}

extern "C" __attribute__((visibility("default"))) sys::Error
ChronexKeepPemCertificates(const std::string& path, const std::string& text) {
    return KeepPemCertificates(path, text).error();
}

// The loader takes the entries through these types: a change of either side fails the build.
[[maybe_unused]] static constexpr NtsModuleEntry entryHasItsType = &ChronexPrepareNtsQueries;
[[maybe_unused]] static constexpr PemKeepEntry pemKeepHasItsType = &ChronexKeepPemCertificates;

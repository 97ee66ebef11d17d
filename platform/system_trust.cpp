#include "platform/system.h"

#include "res/public_nts_servers.h"

namespace sys {

std::string ExtraTrustFile() {
    return {};
}

std::vector<std::wstring> WitnessServers() {
    std::vector<std::wstring> servers;
    for (const std::string name : publicNtsServers)
        servers.emplace_back(name.begin(), name.end());
    return servers;
}

} // namespace sys

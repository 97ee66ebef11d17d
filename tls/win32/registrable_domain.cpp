// The registrable domain by the Public Suffix List's entries for the list's public servers of
// authenticated time: Windows offers no list of its own. Other names are left to the caller.
#include "tls/registrable_domain.h"

namespace {

// The operators of res/public_nts_servers.h, each the registrable domain of its servers' names
// (their public suffixes com, se, de and nl have no entries of two labels that these are under).
constexpr const char* listedOperators[] = {"cloudflare.com", "netnod.se", "ptb.de", "time.nl"};

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string RegistrableDomain(const std::string& name) {
    for (const std::string domain : listedOperators) {
        if (name == domain || EndsWith(name, "." + domain))
            return domain;
    }
    return {};
}

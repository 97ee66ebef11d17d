// The registrable domain by Debian's libpsl, loaded on first use: only a far-off clock's
// witnesses need it, and every library a program links costs each of its starts.
#include "tls/registrable_domain.h"

#include <dlfcn.h>
#include <libpsl.h>

namespace {

struct PublicSuffixes {
    decltype(&psl_registrable_domain) registrableDomain = nullptr;
    const psl_ctx_t* list = nullptr;
};

// The library and the newest list it knows of: the publicsuffix package's file or its own copy.
PublicSuffixes Load() {
    void* library = ::dlopen("libpsl.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return {};
    const auto latest = reinterpret_cast<decltype(&psl_latest)>(::dlsym(library, "psl_latest"));
    const auto registrableDomain = reinterpret_cast<decltype(&psl_registrable_domain)>(
        ::dlsym(library, "psl_registrable_domain"));
    if (latest == nullptr || registrableDomain == nullptr)
        return {};
    return {registrableDomain, latest(nullptr)};
}

} // namespace

std::string RegistrableDomain(const std::string& name) {
    static const PublicSuffixes suffixes = Load();
    if (suffixes.list == nullptr)
        return {};
    const char* domain = suffixes.registrableDomain(suffixes.list, name.c_str());
    return domain != nullptr ? domain : std::string();
}

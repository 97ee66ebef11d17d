// PrepareNtsQueries and KeepPemCertificates for the Linux programs: load chronex-nts.so on
// first use and call it. The module is taken only from the program's own installation, and only if
// neither it nor its folder can be changed by anyone but root or the program's owner: the programs
// may hold the right to set the clock, and what they load runs with it.
#include "tls/linux/nts_module.h"

#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The programs' own file and its folder, as the kernel knows them.
bool ProgramFile(std::string& folder, struct stat& program) {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || std::size_t(n) >= path.size() || ::stat("/proc/self/exe", &program) != 0)
        return false;
    path.resize(std::size_t(n));
    folder = path.substr(0, path.rfind('/') + 1);
    return true;
}

bool TrustedBy(const struct stat& file, const struct stat& program) {
    return (file.st_uid == 0 || file.st_uid == program.st_uid) && (file.st_mode & 022) == 0;
}

bool Trusted(const std::string& path, const struct stat& program) {
    struct stat file {};
    struct stat folder {};
    const std::string folderPath = path.substr(0, path.rfind('/'));
    return ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && TrustedBy(file, program) &&
           ::stat(folderPath.c_str(), &folder) == 0 && TrustedBy(folder, program);
}

// Installed, the module lies in lib/chronex beside the programs' bin folder; in the build tree,
// beside the programs.
void* LoadModule() {
    std::string folder;
    struct stat program {};
    if (!ProgramFile(folder, program))
        return nullptr;
    for (const std::string& path :
         {folder + CHRONEX_NTS_MODULE_FROM_BINDIR, folder + "chronex-nts.so"}) {
        if (Trusted(path, program))
            return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
}

// The module, loaded on first use (once, by whichever thread comes first); nullptr without it.
void* Module() {
    static void* const module = LoadModule();
    return module;
}

template <typename Entry> Entry Export(const char* name) {
    return Module() ? reinterpret_cast<Entry>(::dlsym(Module(), name)) : nullptr;
}

} // namespace

void PrepareNts() {
    (void)Module();
}

sys::Result PrepareNtsQueries(const NtsKeServer& server, std::uint32_t timeoutMs,
                              NtsSession& session) {
    static const NtsModuleEntry entry = Export<NtsModuleEntry>(ntsModuleEntryName);
    return entry ? sys::Result(entry(server, timeoutMs, session)) : sys::Result(err::modNotFound);
}

sys::Result KeepPemCertificates(const std::string& path, const std::string& text) {
    static const PemKeepEntry entry = Export<PemKeepEntry>(pemKeepEntryName);
    return entry ? sys::Result(entry(path, text)) : sys::Result(err::modNotFound);
}

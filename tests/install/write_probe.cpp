// Loaded into chronex-sync (LD_PRELOAD) by least_privilege.sh: at the first connect, which the
// part that reads the network makes once it is confined, it tries what a fault there could do
// to root's files (plant a file in root's folder, append to root's file, make root's program
// set-user-ID), and writes what came of each to a report for the test.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Tried(int result) {
    return result >= 0 ? 0 : errno;
}

void Probe() {
    const char* dir = std::getenv("CHRONEX_PROBE_DIR");
    if (dir == nullptr)
        return;
    const std::string root = dir;
    const int created = Tried(
        ::open((root + "/root-folder/planted").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const int appended =
        Tried(::open((root + "/root-file").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const int chmodded = Tried(::chmod((root + "/root-program").c_str(), 04755));
    const std::string report = root + "/reports/" + std::to_string(::getpid());
    if (FILE* out = std::fopen(report.c_str(), "w")) {
        std::fprintf(out, "uid=%u create=%d append=%d chmod=%d\n", unsigned(::getuid()), created,
                     appended, chmodded);
        std::fclose(out);
    }
}

} // namespace

extern "C" int connect(int socket, const sockaddr* address, socklen_t size) {
    static const bool probed = (Probe(), true);
    (void)probed;
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    return real(socket, address, size);
}

// A file read by root before it gives root up, kept as a memory file that the unprivileged user
// the process becomes can read: its mode is the memory file's, not the file's.
#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

// Far more than any file of certificates.
constexpr std::size_t largest = 16 << 20;

// Copies the file whole; the reason it could not be read, or 0.
int CopyWhole(int from, int to) {
    char buffer[65536];
    std::size_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0)
            return errno;
        if ((copied += std::size_t(n)) > largest)
            return EFBIG;
        if (::write(to, buffer, std::size_t(n)) != n)
            return errno != 0 ? errno : ENOSPC;
    }
}

// The file's bytes in a memory file, or -1 with the reason in error.
int Copy(int file, int& error) {
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return error = errno, -1;
    // A directory cannot be read; a pipe or a device is left as it is, for its reader to judge.
    if (S_ISDIR(status.st_mode))
        return error = EISDIR, -1;
    if (!S_ISREG(status.st_mode))
        return error = 0, -1;
    const int copy = ::memfd_create("chronex-kept", MFD_CLOEXEC);
    if (copy < 0)
        return error = 0, -1;
    if ((error = CopyWhole(file, copy)) != 0) {
        ::close(copy);
        return -1;
    }
    return copy;
}

} // namespace

std::string KeepReadable(const std::string& path, std::string& problem) {
    problem.clear();
    if (::geteuid() != 0 || path.empty())
        return path;
    // Not waiting on a pipe's other end while it is opened.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        problem = std::strerror(errno);
        return path;
    }
    int error = 0;
    const int copy = Copy(file, error);
    ::close(file);
    if (error != 0)
        problem = std::strerror(error);
    return copy >= 0 ? "/proc/self/fd/" + std::to_string(copy) : path;
}

} // namespace sys

#include "tools/trust_file.h"

#include "platform/system.h"
#include "tls/pem_certificates.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file named, and where it is read from.
struct Kept {
    std::string named;
    std::string read;
    std::string problem;     // why root could not read it
    bool notRegular = false; // as found before root was given up
};

Kept& TheKept() {
    static Kept kept;
    return kept;
}

} // namespace

void KeepTrustFileReadable(const std::string& path) {
    Kept& kept = TheKept();
    kept.named = path;
    kept.read = sys::KeepReadable(path, kept.problem);
    struct stat status {};
    kept.notRegular = kept.problem.empty() && !path.empty() && ::stat(path.c_str(), &status) == 0 &&
                      !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

std::string TrustFileToRead(const std::string& path) {
    return !path.empty() && path == TheKept().named ? TheKept().read : path;
}

std::optional<std::string> TrustFileProblem(const std::string& path) {
    const std::string cannotRead = "option '--ca-file': cannot read '" + path + "': ";
    const std::string notRegular = "option '--ca-file': '" + path + "' is not a regular file";
    if (path == TheKept().named && !TheKept().problem.empty())
        return cannotRead + TheKept().problem;
    if (path == TheKept().named && TheKept().notRegular)
        return notRegular;
    const std::unique_ptr<std::FILE, CloseFile> file(
        std::fopen(TrustFileToRead(path).c_str(), "rb"));
    if (!file)
        return cannotRead + std::strerror(errno);
    // Only a regular file is read before any connection, at once and whole: a pipe or a device
    // could make the key exchange wait on it past its time limit.
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode))
        return cannotRead + std::strerror(EISDIR);
    if (::fstat(::fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return notRegular;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(file.get()))
        return cannotRead + std::strerror(errno);
    // Read once: the key exchanges and every judgement take the certificates kept here.
    if (KeepPemCertificates(TrustFileToRead(path), text).error() == err::invalidData)
        return "option '--ca-file': '" + path + "' is not a file of PEM certificates";
    return std::nullopt;
}

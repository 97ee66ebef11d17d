// chronex-sync as a server of exchanges, as on Windows a process that may set the clock runs
// it: requests on standard input, answers on standard output.
#include "platform/system.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace sys {
namespace {

// Reads the buffer whole; false at the input's end, or a failure, before it is full. atEnd: the
// input had ended before its first byte.
bool ReadWhole(std::span<std::uint8_t> bytes, bool& atEnd) {
    atEnd = false;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(STDIN_FILENO, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            atEnd = n == 0 && filled == 0;
            return false;
        }
        filled += std::size_t(n);
    }
    return true;
}

bool WriteWhole(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

} // namespace

bool ServeApart(ApartCall call, std::size_t requestSize, std::size_t answerSize) {
    std::vector<std::uint8_t> request(requestSize);
    std::vector<std::uint8_t> answer(answerSize);
    for (;;) {
        bool atEnd = false;
        if (!ReadWhole(request, atEnd))
            return atEnd;
        call(request, answer);
        if (!WriteWhole(answer))
            return false;
    }
}

} // namespace sys

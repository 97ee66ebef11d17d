#include "platform/system.h"

#include <cerrno>
#include <sys/random.h>

namespace sys {

Result FillRandom(void* buffer, std::size_t size) {
    auto* next = static_cast<unsigned char*>(buffer);
    std::size_t left = size;
    while (left > 0) {
        // Blocks only until the kernel's pool is first seeded, early at boot.
        const ssize_t n = ::getrandom(next, left, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return err::genFailure;
        }
        next += n;
        left -= std::size_t(n);
    }
    return {};
}

} // namespace sys

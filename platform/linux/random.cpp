#include "platform/system_calls.h"

#include <cerrno>
#include <sys/random.h>

namespace sys {

BOOL FillRandom(void* buffer, DWORD size) {
    auto* next = static_cast<unsigned char*>(buffer);
    DWORD left = size;
    while (left > 0) {
        // Blocks only until the kernel's pool is first seeded, early at boot.
        const ssize_t n = ::getrandom(next, left, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        next += n;
        left -= DWORD(n);
    }
    return TRUE;
}

} // namespace sys

#include "platform/system.h"
#include "windows_api.h"

#include <algorithm>
#include <bcrypt.h>

namespace sys {

Result FillRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(buffer);
    // The call takes a 32-bit count: a larger buffer is filled in parts.
    while (size > 0) {
        const ULONG part = ULONG(std::min<std::size_t>(size, 0xFFFFFFFF));
        // The system's preferred generator, seeded by the kernel; no algorithm handle to open.
        if (::BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0)
            return err::genFailure;
        bytes += part;
        size -= part;
    }
    return {};
}

} // namespace sys

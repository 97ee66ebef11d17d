#include "platform/system_calls.h"

#include <bcrypt.h>

namespace sys {

BOOL FillRandom(void* buffer, DWORD size) {
    // The system's preferred generator, seeded by the kernel; no algorithm handle to open.
    const NTSTATUS status = ::BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), size,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

} // namespace sys

#include "fake_platform.h"

#include <random>

namespace sys {

BOOL FillRandom(void* buffer, DWORD size) {
    if (Fake().randomFails) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    FakePlatform& f = Fake();
    static std::random_device source;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (DWORD i = 0; i < size; ++i) {
        bytes[i] = f.randomBytes.empty() ? static_cast<unsigned char>(source())
                                         : f.randomBytes[f.nextRandomByte++ % f.randomBytes.size()];
    }
    return TRUE;
}

} // namespace sys

#include "fake_platform.h"

#include <random>

namespace sys {

Result FillRandom(void* buffer, std::size_t size) {
    FakePlatform& f = Fake();
    if (f.randomFails)
        return err::genFailure;
    static std::random_device source;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = f.randomBytes.empty() ? static_cast<unsigned char>(source())
                                         : f.randomBytes[f.nextRandomByte++ % f.randomBytes.size()];
    }
    return {};
}

} // namespace sys

#include "fake_platform.h"

namespace sys {

// In this process, on every system, so that the tests' stand-ins serve the exchange too.
Result RunApart(ApartCall call, std::span<const std::uint8_t> request,
                std::span<std::uint8_t> answer, std::uint32_t) {
    ++Fake().apartRuns;
    call(request, answer);
    return {};
}

} // namespace sys

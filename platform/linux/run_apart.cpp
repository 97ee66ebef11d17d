// The exchanges of a program that may set the clock run in this process: KeepClockRightApart
// has already left it without the right, and confined it.
#include "platform/system.h"

namespace sys {

Result RunApart(ApartCall call, std::span<const std::uint8_t> request,
                std::span<std::uint8_t> answer, std::uint32_t) {
    call(request, answer);
    return {};
}

} // namespace sys

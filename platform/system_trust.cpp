#include "platform/system_calls.h"

namespace sys {

std::string ExtraTrustFile() {
    return {};
}

} // namespace sys

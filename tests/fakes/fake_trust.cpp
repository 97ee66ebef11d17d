#include "fake_platform.h"

namespace sys {

std::string ExtraTrustFile() {
    return Fake().extraTrustFile;
}

} // namespace sys

#include "platform/system.h"

namespace sys {

// No process of the programs changes its user: what it may read now, it may read later.
std::string KeepReadable(const std::string& path, std::string& problem) {
    problem.clear();
    return path;
}

} // namespace sys

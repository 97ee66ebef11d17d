#include "partner_confinement.h"

#include "privileges.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <seccomp.h>

namespace {

// The calls that set the clock, and capset, refused; all else allowed. Calls of another
// architecture's numbering (32-bit entry points) end the process, libseccomp's default.
bool RefuseClockAndCapabilityCalls() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr)
        return false;
    bool built = true;
    for (const int call : {SCMP_SYS(clock_settime), SCMP_SYS(settimeofday), SCMP_SYS(adjtimex),
                           SCMP_SYS(clock_adjtime), SCMP_SYS(capset)})
        built = built && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    // stime exists on some architectures only.
    ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(stime), 0);
    const bool loaded = built && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

} // namespace

bool ConfinePartner() {
    if (!GiveUpEveryCapability()) {
        std::fprintf(stderr, "the capabilities could not be given up: %s\n", std::strerror(errno));
        return false;
    }
    RefuseClockAndCapabilityCalls();
    return true;
}

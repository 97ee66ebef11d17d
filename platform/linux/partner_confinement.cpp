#include "partner_confinement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <seccomp.h>
#include <sys/capability.h>
#include <sys/prctl.h>

namespace {

bool DropEveryCapability() {
    cap_t none = ::cap_init(); // every set empty
    const bool dropped = none != nullptr && ::cap_set_proc(none) == 0;
    ::cap_free(none);
    return dropped && ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0;
}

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

bool Refuse(const char* what) {
    std::fprintf(stderr, "%s could not be given up: %s\n", what, std::strerror(errno));
    return false;
}

} // namespace

bool ConfinePartner() {
    if (!DropEveryCapability())
        return Refuse("the capabilities");
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return Refuse("the right to gain privileges");
    RefuseClockAndCapabilityCalls();
    return true;
}

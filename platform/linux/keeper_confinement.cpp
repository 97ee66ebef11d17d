#include "keeper_confinement.h"

#include "privileges.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The standard streams on /dev/null, every other file closed: the keeper holds no connection
// of its caller's, nor a file it inherited.
void KeepOnly(int socket) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; stream <= 2; ++stream)
        if (null >= 0 && stream != socket)
            ::dup2(null, stream);
    for (int file = 3; file < socket; ++file)
        ::close(file);
    ::close_range(unsigned(socket) + 1, ~0U, 0);
}

// CAP_SYS_TIME alone where it is held; as the service user where the keeper is root.
bool KeepClockRightAlone() {
    if (::geteuid() == 0) {
        RunAs service;
        return ServiceUser(service) && BecomeUser(service, true);
    }
    return NarrowCapabilities(HoldsClockRight());
}

} // namespace

bool NarrowKeeper(int socket) {
    KeepOnly(socket);
    return KeepClockRightAlone() && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           LoadKeeperFilter();
}

bool LoadKeeperFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr)
        return false;
    bool built = true;
    for (const int call :
         {// the requests and their answers
          SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(sendto), SCMP_SYS(sendmsg),
          SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(poll), SCMP_SYS(ppoll),
          // the clock, and the right raised around setting it
          SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(clock_settime),
          SCMP_SYS(capget), SCMP_SYS(capset),
          // memory, and the lock of the one socket
          SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
          SCMP_SYS(futex),
          // signals passed on to the partner, its end awaited, and the keeper's own
          SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
          SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall), SCMP_SYS(kill), SCMP_SYS(tgkill),
          SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(wait4), SCMP_SYS(prlimit64), SCMP_SYS(close),
          SCMP_SYS(exit), SCMP_SYS(exit_group)})
        built = built && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // setrlimit exists on some architectures only, beside prlimit64.
    ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(setrlimit), 0);
    const bool loaded = built && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

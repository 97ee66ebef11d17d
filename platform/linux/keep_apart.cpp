// The split at start: the parent becomes the clock keeper, since a caller waits for the process
// it started; the child, its partner, runs the program.
#include "clock_keeper.h"
#include "keeper_confinement.h"
#include "keeper_start.h"
#include "partner_confinement.h"
#include "privileges.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t partner = -1;

// Ends the keeper by the signal, as the program would have ended by it: its partner, which
// keeps only its parent's life, ends with it. The keeper leaves no core: the partner's, if any,
// is the one of use.
[[noreturn]] void EndBy(int signal) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
    std::_Exit(128 + signal);
}

// A signal meant for the program goes on to the partner, which runs it; where the keeper may
// not signal it (the partner runs as another user), the keeper ends by it instead.
void PassOn(int signal) {
    if (partner > 0 && ::kill(partner, signal) != 0)
        EndBy(signal);
}

// Ends the keeper as its partner ended: the same exit status, or the same signal.
[[noreturn]] void EndAsPartner() {
    int status = 0;
    while (::waitpid(partner, &status, 0) < 0) {
        if (errno != EINTR)
            std::_Exit(1);
    }
    if (WIFSIGNALED(status))
        EndBy(WTERMSIG(status));
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

[[noreturn]] void NotStarted() {
    std::perror("chronex: the clock keeper could not be started");
    std::exit(1);
}

// The partner started as root becomes the user it runs as before anything else; only then may
// it ask to end with its keeper, since changing its user forgets that.
bool BecomePartner(sys::Asker asker, pid_t parent) {
    if (::geteuid() == 0) {
        RunAs user;
        const bool found = (asker == sys::Asker::dialog && AskingUser(user)) || ServiceUser(user);
        if (!found || !BecomeUser(user, false)) {
            std::fputs("chronex: could not give up root\n", stderr);
            return false;
        }
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    return ::getppid() == parent && ConfinePartner();
}

} // namespace

namespace sys {

void KeepClockRightApart(MoveBy move, Asker asker) {
    if (asker == Asker::dialog && !HoldsClockRight()) {
        AskForKeeperWhenNeeded();
        return;
    }
    // Datagrams with their bounds, so that every request arrives whole or not at all.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        NotStarted();
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t parent = ::getpid();
    partner = ::fork();
    if (partner < 0)
        NotStarted();
    if (partner == 0) {
        ::close(ends[0]);
        if (!BecomePartner(asker, parent))
            std::_Exit(1);
        SetKeeperSocket(ends[1]);
        return;
    }
    ::close(ends[1]);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, PassOn);
    std::signal(SIGPIPE, SIG_IGN);
    if (NarrowKeeper(ends[0]))
        ServeClockRequests(ends[0], move);
    else
        ::close(ends[0]); // the partner's requests are then refused as unanswered
    EndAsPartner();
}

} // namespace sys

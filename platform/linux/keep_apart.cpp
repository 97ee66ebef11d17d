// The split at start: the parent becomes the clock keeper, since a caller waits for the process
// it started; the child, its partner, runs the program.
#include "clock_keeper.h"
#include "partner_confinement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t partner = -1;

// A signal meant for the program goes on to the partner, which runs it.
void PassOn(int signal) {
    if (partner > 0)
        ::kill(partner, signal);
}

// The keeper keeps CAP_SYS_TIME permitted and nothing else, and no file but its socket: the
// standard streams go to /dev/null, so that it holds no connection of its caller's either.
void NarrowKeeper(int socket) {
    cap_t caps = ::cap_get_proc();
    cap_flag_value_t permitted = CAP_CLEAR;
    if (caps != nullptr)
        ::cap_get_flag(caps, CAP_SYS_TIME, CAP_PERMITTED, &permitted);
    ::cap_free(caps);
    cap_t only = ::cap_init();
    cap_value_t clock = CAP_SYS_TIME;
    if (only != nullptr && permitted == CAP_SET)
        ::cap_set_flag(only, CAP_PERMITTED, 1, &clock, CAP_SET);
    if (only != nullptr)
        ::cap_set_proc(only);
    ::cap_free(only);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);

    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; stream <= 2; ++stream)
        if (null >= 0)
            ::dup2(null, stream);
    if (socket > 3)
        ::close_range(3, unsigned(socket) - 1, 0);
    ::close_range(unsigned(socket) + 1, ~0U, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, PassOn);
    std::signal(SIGPIPE, SIG_IGN);
}

// Ends the keeper as its partner ended: the same exit status, or the same signal.
[[noreturn]] void EndAsPartner() {
    int status = 0;
    while (::waitpid(partner, &status, 0) < 0) {
        if (errno != EINTR)
            std::_Exit(1);
    }
    if (WIFSIGNALED(status)) {
        // The partner's core, if any, is the one of use: the keeper leaves none of its own.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(WTERMSIG(status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(status));
        std::_Exit(128 + WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

namespace sys {

void KeepClockRightApart() {
    // Datagrams with their bounds, so that every request arrives whole or not at all.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        std::perror("chronex: the clock keeper could not be started");
        std::exit(1);
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t parent = ::getpid();
    partner = ::fork();
    if (partner < 0) {
        std::perror("chronex: the clock keeper could not be started");
        std::exit(1);
    }
    if (partner == 0) {
        ::close(ends[0]);
        // Without its keeper the partner has nothing to run for.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (::getppid() != parent)
            std::_Exit(1);
        if (!ConfinePartner())
            std::_Exit(1);
        SetKeeperSocket(ends[1]);
        return;
    }
    ::close(ends[1]);
    NarrowKeeper(ends[0]);
    ServeClockRequests(ends[0], SetClockHere);
    EndAsPartner();
}

} // namespace sys

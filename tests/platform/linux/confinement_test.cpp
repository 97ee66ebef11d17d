// The keeper's and the partner's system-call filters, each loaded in a child of its own: the
// keeper's refuses what is not on its list, the partner's the calls that set the clock. A
// clock_settime with an invalid tv_nsec shows which: the kernel refuses the time itself with
// EINVAL before it asks for the right, so EPERM can come from the filter alone, and no clock
// is ever set.
#include "keeper_confinement.h"
#include "partner_confinement.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Straight to the kernel: the C library refuses such a time itself.
int InvalidClockSet() {
    const timespec invalid{0, 2000000000L};
    return ::syscall(SYS_clock_settime, CLOCK_REALTIME, &invalid) == 0 ? 0 : errno;
}

int Opened() {
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return file >= 0 ? 0 : errno;
}

int SocketMade() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s >= 0 ? 0 : errno;
}

struct Seen {
    bool confined = false;
    int clockSet = -1;
    int opened = -1;
    int socket = -1;
};

// Runs confine in a child and the calls after it; what they gave, through a pipe.
Seen InChild(bool (*confine)()) {
    int pipe[2];
    EXPECT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
    const pid_t child = ::fork();
    if (child == 0) {
        Seen seen;
        seen.confined = confine();
        seen.clockSet = InvalidClockSet();
        seen.opened = Opened();
        seen.socket = SocketMade();
        ::_exit(::write(pipe[1], &seen, sizeof seen) == ssize_t(sizeof seen) ? 0 : 1);
    }
    ::close(pipe[1]);
    Seen seen;
    EXPECT_EQ(ssize_t(sizeof seen), ::read(pipe[0], &seen, sizeof seen));
    ::close(pipe[0]);
    int status = 0;
    EXPECT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return seen;
}

TEST(ConfinementTest, UnfilteredTheKernelRefusesTheInvalidTimeItself) {
    EXPECT_EQ(EINVAL, InvalidClockSet());
}

TEST(ConfinementTest, TheKeepersFilterAllowsItsListAlone) {
    const Seen seen = InChild(LoadKeeperFilter);
    ASSERT_TRUE(seen.confined);
    EXPECT_EQ(EINVAL, seen.clockSet); // on its list: the kernel judges the time
    EXPECT_EQ(EPERM, seen.opened);
    EXPECT_EQ(EPERM, seen.socket);
}

TEST(ConfinementTest, ThePartnersFilterRefusesSettingTheClockAlone) {
    const Seen seen = InChild(ConfinePartner);
    ASSERT_TRUE(seen.confined);
    EXPECT_EQ(EPERM, seen.clockSet);
    EXPECT_EQ(0, seen.opened);
    EXPECT_EQ(0, seen.socket);
}

} // namespace

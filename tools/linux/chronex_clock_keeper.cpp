// chronex-clock-keeper: the clock keeper the dialog starts through pkexec when it first moves
// the clock without the right. It serves the socket on its standard input alone: each offset
// measured moves the clock from the keeper's own reading, until the dialog closes its end.
#include "clock_keeper.h"
#include "keeper_confinement.h"
#include "sync/synchronise_clock.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket of the dialog that started it, as a record socket; -1 for anything else, such as a
// terminal.
int DialogSocket() {
    int type = 0;
    socklen_t size = sizeof type;
    if (::getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
        type != SOCK_SEQPACKET)
        return -1;
    return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
}

} // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    const int socket = DialogSocket();
    if (socket < 0) {
        std::fputs("chronex-clock-keeper: serves Chronex alone, which starts it\n", stderr);
        return 2;
    }
    if (!NarrowKeeper(socket) || !SayReady(socket))
        return 1;
    ServeClockRequests(socket, SetClockFromOffset);
    // Nothing to flush, and nothing at exit may make a call the filter refuses.
    std::_Exit(0);
}

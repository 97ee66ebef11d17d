// The cost of holding the right to set the clock apart: the split at start (a socket pair, a
// fork, the partner's confinement) and one request to the keeper and its answer. Each round is
// a program of its own as far as the split goes: a child splits, its partner times both and
// reports them through a pipe. Run without CAP_SYS_TIME (capsh --drop=cap_sys_time), the keeper's
// clock call fails with EPERM and moves nothing, at the cost of a successful one.
// Usage: clock-keeper-split [ROUNDS]
#include "clock_keeper.h"
#include "sync/clock_move.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Round {
    double splitUs;
    double requestUs;
};

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void Report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-28s median %7.1f us  p90 %7.1f us  min %7.1f us\n", what,
                values[values.size() / 2], values[values.size() * 9 / 10], values.front());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<double> split;
    std::vector<double> request;
    for (int i = 0; i < rounds; ++i) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return 1;
        const Clock::time_point start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            // The child stays as the keeper; its partner goes on.
            sys::KeepClockRightApart(SetClockFromOffset, sys::Asker::command);
            const Clock::time_point returned = Clock::now();
            sys::Error answer = err::none;
            (void)AskKeeper(KeeperSocket(), 0.0, answer);
            const Round round{Us(returned - start), Us(Clock::now() - returned)};
            const bool written = ::write(pipe[1], &round, sizeof round) == ssize_t(sizeof round);
            std::_Exit(written ? 0 : 1);
        }
        ::close(pipe[1]);
        Round round{};
        const bool read = ::read(pipe[0], &round, sizeof round) == ssize_t(sizeof round);
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
        split.push_back(round.splitUs);
        request.push_back(round.requestUs);
    }
    std::printf("%d rounds\n", rounds);
    Report("split (fork, confinement)", split);
    Report("one request and its answer", request);
    return 0;
}

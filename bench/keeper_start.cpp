// The cost of the dialog's first synchronisation's keeper: pkexec started, polkit asked, the
// keeper narrowed and ready; then one request to it and its answer. Run by
// bench/keeper_through_pkexec.sh under a polkitd of its own whose rules answer yes, beside the
// keeper built with the clock's stand-in, so that nothing is set.
// Usage: keeper-start [ROUNDS]
#include "keeper_start.h"
#include "clock_keeper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-26s median %8.3f ms  p90 %8.3f ms  min %8.3f ms\n", what,
                values[values.size() / 2], values[values.size() * 9 / 10], values.front());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    std::vector<double> start;
    std::vector<double> request;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point begun = Clock::now();
        const int keeper = StartKeeper();
        const Clock::time_point ready = Clock::now();
        sys::Error answer = err::invalidData;
        if (keeper < 0 || !AskKeeper(keeper, 0.0, answer) || answer != err::none) {
            std::fprintf(stderr, "keeper-start: round %d: no keeper, or it did not answer\n", i);
            return 1;
        }
        request.push_back(Ms(Clock::now() - ready));
        start.push_back(Ms(ready - begun));
        ::close(keeper); // the keeper ends
        ::wait(nullptr);
    }
    Report("pkexec to keeper ready", start);
    Report("request and answer", request);
    return 0;
}

#include "tools/samples.h"

#include <chrono>
#include <thread>

int TakeSamples(int count, DWORD intervalMs, const std::function<BOOL(SNTPResponse&)>& ask,
                std::vector<Sample>& samples) {
    using Clock = std::chrono::steady_clock;
    samples.assign(std::size_t(count), Sample{});
    int best = -1;
    DWORD lastError = ERROR_SUCCESS;
    Clock::time_point next = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::this_thread::sleep_until(next);
        next = Clock::now() + std::chrono::milliseconds(intervalMs);
        Sample& sample = samples[std::size_t(i)];
        sample.answered = ask(sample.response);
        if (!sample.answered) {
            sample.error = lastError = GetLastError();
            continue;
        }
        if (best < 0 ||
            sample.response.roundTripDelay < samples[std::size_t(best)].response.roundTripDelay)
            best = i;
    }
    if (best < 0)
        SetLastError(lastError);
    return best;
}

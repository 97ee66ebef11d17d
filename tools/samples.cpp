#include "tools/samples.h"

#include <chrono>
#include <thread>

int TakeSamples(int count, std::uint32_t intervalMs,
                const std::function<sys::Result(SNTPResponse&)>& ask,
                std::vector<Sample>& samples) {
    using Clock = std::chrono::steady_clock;
    samples.assign(std::size_t(count), Sample{});
    int best = -1;
    Clock::time_point next = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::this_thread::sleep_until(next);
        next = Clock::now() + std::chrono::milliseconds(intervalMs);
        Sample& sample = samples[std::size_t(i)];
        const sys::Result answer = ask(sample.response);
        sample.answered = bool(answer);
        sample.error = answer.error();
        if (!answer)
            continue;
        if (best < 0 ||
            sample.response.roundTripDelay < samples[std::size_t(best)].response.roundTripDelay)
            best = i;
    }
    return best;
}

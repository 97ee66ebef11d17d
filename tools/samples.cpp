#include "tools/samples.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// After RATE: twice the interval, and no less than the 4 s NIST's servers allow, nor more than
// the longest interval chronex-sync takes.
constexpr std::uint32_t leastSlowedMs = 4000;
constexpr std::uint32_t longestIntervalMs = 1024000;

std::uint32_t SlowedDown(std::uint32_t intervalMs) {
    return std::clamp(std::uint32_t(std::min(intervalMs, longestIntervalMs) * 2), leastSlowedMs,
                      longestIntervalMs);
}

bool SaysStop(KissCode kiss) {
    return kiss == KissCode::deny || kiss == KissCode::restrict;
}

// The samples after one whose server said stop: refused as it was, never sent.
void RefuseTheRest(std::vector<Sample>& samples, std::size_t after, KissCode kiss) {
    for (std::size_t i = after + 1; i < samples.size(); ++i) {
        samples[i].error = replyRefusedError;
        samples[i].response.kiss = kiss;
    }
}

} // namespace

int TakeSamples(int count, std::uint32_t intervalMs,
                const std::function<sys::Result(SNTPResponse&)>& ask,
                std::vector<Sample>& samples) {
    using Clock = std::chrono::steady_clock;
    samples.assign(std::size_t(count), Sample{});
    int best = -1;
    Clock::time_point asked = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(intervalMs));
        asked = Clock::now();
        Sample& sample = samples[std::size_t(i)];
        const sys::Result answer = ask(sample.response);
        sample.answered = bool(answer);
        sample.error = answer.error();
        if (sample.response.kiss == KissCode::rate)
            intervalMs = SlowedDown(intervalMs);
        if (SaysStop(sample.response.kiss)) {
            RefuseTheRest(samples, std::size_t(i), sample.response.kiss);
            break;
        }
        if (!answer)
            continue;
        if (best < 0 ||
            sample.response.roundTripDelay < samples[std::size_t(best)].response.roundTripDelay)
            best = i;
    }
    return best;
}

std::uint64_t LongestWaitsMs(int count, std::uint32_t intervalMs) {
    std::uint64_t waits = 0;
    for (int i = 1; i < count; ++i) {
        intervalMs = SlowedDown(intervalMs);
        waits += intervalMs;
    }
    return waits;
}

#include "tools/samples.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// Asks as scripted: an answer with that delay, or a failure with that error.
struct Outcome {
    std::optional<double> delay;
    sys::Error error = err::none;
};

int Take(const std::vector<Outcome>& script, std::vector<Sample>& samples) {
    std::size_t next = 0;
    return TakeSamples(
        int(script.size()), 0,
        [&](SNTPResponse& r) {
            const Outcome& o = script[next];
            r.localClockOffset = double(next++);
            if (!o.delay)
                return sys::Result(o.error);
            r.roundTripDelay = *o.delay;
            return sys::Result();
        },
        samples);
}

TEST(SamplesTest, TheAnswerWithTheLowestDelayIsUsed) {
    const Outcome lost{std::nullopt, err::timedOut};
    const struct {
        const char* name;
        std::vector<Outcome> script;
        int best;
    } cases[] = {
        {"one", {{0.002}}, 0},
        {"lowest last", {{0.004}, {0.003}, {0.0005}}, 2},
        {"lowest first", {{0.0001}, {0.003}, {0.02}, {0.01}}, 0},
        {"the first of equals", {{0.003}, {0.001}, {0.001}}, 1},
        {"lost ones left out", {lost, {0.006}, lost, {0.009}}, 1},
        {"a negative delay is the lowest", {{0.001}, {-0.0001}}, 1},
    };
    for (const auto& c : cases) {
        std::vector<Sample> samples;
        EXPECT_EQ(c.best, Take(c.script, samples)) << c.name;
        ASSERT_EQ(c.script.size(), samples.size()) << c.name;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(c.script[i].delay.has_value(), bool(samples[i].answered)) << c.name;
            EXPECT_EQ(c.script[i].error, samples[i].error) << c.name << " " << i;
            EXPECT_EQ(double(i), samples[i].response.localClockOffset) << c.name;
        }
    }
}

TEST(SamplesTest, NoAnswerKeepsEachFailure) {
    std::vector<Sample> samples;
    EXPECT_EQ(-1,
              Take({{std::nullopt, err::timedOut}, {std::nullopt, err::connectionReset}}, samples));
    EXPECT_EQ(err::timedOut, samples[0].error);
    EXPECT_EQ(err::connectionReset, samples[1].error);
}

// Each request goes the interval after the one before it, so one that follows an exchange
// longer than the interval goes at once, not a further interval later.
TEST(SamplesTest, AnExchangeLongerThanTheIntervalDelaysTheNextRequestNoFurther) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    std::vector<Clock::time_point> asked;
    std::vector<Sample> samples;
    TakeSamples(
        3, 500,
        [&](SNTPResponse&) {
            asked.push_back(Clock::now());
            if (asked.size() == 1)
                std::this_thread::sleep_for(milliseconds(600));
            return sys::Result();
        },
        samples);
    ASSERT_EQ(3u, asked.size());
    const auto gap = [&](std::size_t i) {
        return std::chrono::duration_cast<milliseconds>(asked[i] - asked[i - 1]).count();
    };
    // At once after the 0.6 s exchange: another interval would make it 1.1 s. The lower bounds
    // allow for a sleep under Windows ending a millisecond short by the steady clock.
    EXPECT_GE(gap(1), 590);
    EXPECT_LT(gap(1), 900);
    // After a short exchange, the interval.
    EXPECT_GE(gap(2), 490);
    EXPECT_LT(gap(2), 800);
}

} // namespace

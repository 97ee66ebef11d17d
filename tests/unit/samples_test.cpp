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

// DENY and RSTR end the asking: the samples left are refused as that one was, unsent.
TEST(SamplesTest, AServerThatSaysStopIsAskedNoMore) {
    for (const KissCode kiss : {KissCode::deny, KissCode::restrict}) {
        int asked = 0;
        std::vector<Sample> samples;
        const int best = TakeSamples(
            4, 0,
            [&](SNTPResponse& r) {
                if (++asked == 1) {
                    r.roundTripDelay = 0.001;
                    return sys::Result();
                }
                r.kiss = kiss;
                return sys::Result(replyRefusedError);
            },
            samples);
        EXPECT_EQ(2, asked);
        EXPECT_EQ(0, best);
        ASSERT_EQ(4u, samples.size());
        EXPECT_TRUE(samples[0].answered);
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_FALSE(samples[i].answered) << i;
            EXPECT_EQ(replyRefusedError, samples[i].error) << i;
            EXPECT_EQ(kiss, samples[i].response.kiss) << i;
        }
    }
}

// The milliseconds between three requests intervalMs apart, each answered by ask with the
// number of requests so far.
std::vector<long long>
GapsOfThree(std::uint32_t intervalMs,
            const std::function<sys::Result(SNTPResponse&, std::size_t)>& ask) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> asked;
    std::vector<Sample> samples;
    TakeSamples(
        3, intervalMs,
        [&](SNTPResponse& r) {
            asked.push_back(Clock::now());
            return ask(r, asked.size());
        },
        samples);
    std::vector<long long> gaps;
    for (std::size_t i = 1; i < asked.size(); ++i)
        gaps.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(asked[i] - asked[i - 1]).count());
    return gaps;
}

// RATE: the interval doubled, and never under NIST's 4 s, for every request left. The bounds
// are generous for a busy machine, and a sleep under Windows may end a millisecond short.
TEST(SamplesTest, RateSlowsTheRequestsLeft) {
    const std::vector<long long> gaps = GapsOfThree(0, [](SNTPResponse& r, std::size_t asked) {
        if (asked == 1)
            r.kiss = KissCode::rate;
        return sys::Result(replyRefusedError);
    });
    ASSERT_EQ(2u, gaps.size());
    for (const long long gap : gaps) {
        EXPECT_GE(gap, 3990);
        EXPECT_LT(gap, 5500);
    }
    // The longest waits, for the exchange's time limit: each after a RATE.
    EXPECT_EQ(0u, LongestWaitsMs(1, 0));
    EXPECT_EQ(4000u + 8000u + 16000u, LongestWaitsMs(4, 0));
    EXPECT_EQ(10000u, LongestWaitsMs(2, 5000));
    EXPECT_EQ(2u * 1024000u, LongestWaitsMs(3, 1024000));
}

// Each request goes the interval after the one before it, so one that follows an exchange
// longer than the interval goes at once, not a further interval later.
TEST(SamplesTest, AnExchangeLongerThanTheIntervalDelaysTheNextRequestNoFurther) {
    const std::vector<long long> gaps = GapsOfThree(500, [](SNTPResponse&, std::size_t asked) {
        if (asked == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return sys::Result();
    });
    ASSERT_EQ(2u, gaps.size());
    // At once after the 0.6 s exchange: another interval would make it 1.1 s. The lower bounds
    // allow for a sleep under Windows ending a millisecond short by the steady clock.
    EXPECT_GE(gaps[0], 590);
    EXPECT_LT(gaps[0], 900);
    // After a short exchange, the interval.
    EXPECT_GE(gaps[1], 490);
    EXPECT_LT(gaps[1], 800);
}

} // namespace

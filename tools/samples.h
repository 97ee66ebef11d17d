// Several exchanges with one server, of which the answer with the lowest round-trip delay is
// used, as NTP's clock filter does: the delay bounds the offset's error, and a busy machine or
// network lengthens some exchanges and not others.
#pragma once

#include "sntp/client.h"

#include <functional>
#include <vector>

struct Sample {
    bool answered = false;
    sys::Error error = err::none; // why there was no answer
    SNTPResponse response{};
};

// Asks count times, each request intervalMs after the one before it (at once if the exchange
// took longer), and keeps every outcome in samples. Returns the index of the answer with the
// lowest delay (the first of equals), or -1 when no request was answered. The server's
// Kiss-o'-Death is heeded (RFC 5905 7.4): after DENY or RSTR nothing more is asked, and the
// samples left are refused as that one was (replyRefusedError, with its kiss); each RATE doubles
// the interval for the samples left, to 4 s at least and 1024 s at most.
int TakeSamples(int count, std::uint32_t intervalMs,
                const std::function<sys::Result(SNTPResponse&)>& ask, std::vector<Sample>& samples);

// The longest that TakeSamples can wait between its requests: each of them after a RATE.
std::uint64_t LongestWaitsMs(int count, std::uint32_t intervalMs);

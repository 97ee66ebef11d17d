// What the probe program (restricted_child_probe.cpp) and its test share: the request it reads
// from its standard input, the answer it writes to its output, and what its one argument tells
// it to do.
#pragma once

#include "token_facts.h"

#include <cstdint>

namespace probe {

struct Request {
    // A handle of the test's that the child should not have: the probe tries to signal it.
    std::uint64_t handle;
    std::uint32_t target; // the process that the probe tries to open, told to
    std::uint32_t padding;
    std::uint8_t echo[48]; // sent back as they came
};

// What the probe got opening the target: 0 where it was opened, or the call's number.
struct Opening {
    std::uint32_t forWriting;    // PROCESS_VM_WRITE
    std::uint32_t forAll;        // PROCESS_ALL_ACCESS
    std::uint32_t forDac;        // WRITE_DAC, to grant itself the rest
    std::uint32_t threads;       // the target's threads seen
    std::uint32_t threadsOpened; // of those, opened for THREAD_SET_CONTEXT
    std::uint32_t padding;
};

struct Answer {
    TokenFacts token;             // the probe's own
    std::uint32_t handleSignaled; // 1 when the test's handle reached the probe
    std::uint32_t padding;
    Opening opening; // when told to open the target
    Request request;
};

// The argument, and the status the probe ends with after doing so.
inline constexpr const wchar_t* answers = L"answer";          // the answer whole: 0
inline constexpr const wchar_t* quits = L"quit";              // no answer: 3
inline constexpr const wchar_t* endsUnread = L"deaf";         // ends before the request: 4
inline constexpr const wchar_t* answersHalf = L"half";        // half the answer: 5
inline constexpr const wchar_t* answersMore = L"more";        // the answer and a byte: 6
inline constexpr const wchar_t* staysSilent = L"silent";      // reads, then waits a minute
inline constexpr const wchar_t* answersThenStays = L"linger"; // answers, then waits a minute
inline constexpr const wchar_t* opensTarget = L"open";        // opens the target, answers: 0
// "early BYTES EVENT": writes BYTES bytes before reading any request and then sets the named
// event, answers each request after, and ends with its input: 0.
inline constexpr const wchar_t* answersEarly = L"early";

} // namespace probe

// A child program run under a restricted token (restricted_token.h): the part of a program that
// reads the network runs there, without the rights of the process that may set the clock, and
// hands back answers of a fixed size.
#pragma once

#include "owned_handle.h"
#include "platform/result.h"
#include "windows_api.h"

#include <cstdint>
#include <span>
#include <string>

namespace sys {

// One child, its standard input and output two pipes of this process, no standard error.
class RestrictedChild {
public:
    RestrictedChild() = default;
    // A child still running is ended.
    ~RestrictedChild() { End(); }
    RestrictedChild(const RestrictedChild&) = delete;
    RestrictedChild& operator=(const RestrictedChild&) = delete;

    // Starts the program file with the arguments (the command line after its name) under the
    // restricted token, without a window, inheriting no handle of this process but its two pipe
    // ends. The input pipe holds requestSize bytes, so that a request is written without
    // waiting for the child to read. The child's process, its first thread and the pipes are
    // closed to the user's other processes (ChildObjectSecurity, restricted_token.h).
    Result Start(const std::wstring& program, const std::wstring& arguments, DWORD requestSize);
    bool Running() const { return m_process.get() != nullptr; }
    // This process's handle to the child, with every access; null when none runs.
    HANDLE Process() const { return m_process.get(); }

    // Writes the request whole and reads the answer whole, the child left running, within
    // timeoutMs. What the child wrote before the request, waiting in its output then, is read
    // and dropped first: only bytes after it may be the answer. err::timedOut when the limit
    // passed first, and the child was ended then; err::invalidData when the child closed its
    // input before the whole request, or ended or closed its output before the whole answer, or
    // had written more by then; the number of any system call that failed. On every failure the
    // child is ended.
    Result Ask(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
               DWORD timeoutMs);

    // One request and answer as Ask's (what came before the request dropped too), then the
    // input closed and the output's end awaited: a byte more than the answer is
    // err::invalidData. The child's end, which the limit bounds too, is awaited on every path,
    // and exitCode is its status.
    Result AskOnce(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                   DWORD timeoutMs, DWORD& exitCode);

    // Ends the child, if one runs, and waits for its end.
    void End();

private:
    OwnedHandle m_process;
    OwnedHandle m_input;  // this process's end of the child's standard input
    OwnedHandle m_output; // this process's end of its standard output
};

// A child started, one request and answer with it, and its end: RestrictedChild's Start and
// AskOnce. exitCode is the child's status on every path that started it.
Result RunRestricted(const std::wstring& program, const std::wstring& arguments,
                     std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                     DWORD timeoutMs, DWORD& exitCode);

} // namespace sys

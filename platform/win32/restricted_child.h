// One exchange with a child program run under a restricted token (restricted_token.h): the part
// of a program that reads the network runs there, without the rights of the process that may
// set the clock, and hands back an answer of a fixed size.
#pragma once

#include "platform/result.h"
#include "windows_api.h"

#include <cstdint>
#include <span>
#include <string>

namespace sys {

// Starts the program file with the arguments (the command line after its name) under the
// restricted token, without a window, its standard input and output two pipes and no other
// handle of this process inherited, and no standard error. Writes the request to its input and
// closes it, reads the answer whole from its output, and waits for the child to end.
//
// Done when exactly answer.size() bytes came and the child ended within timeoutMs of its start.
// Otherwise: err::timedOut when the time limit passed first, and the child was ended then with
// that number as its status; err::invalidData when the child closed its input before the whole
// request, or ended or closed its output before the whole answer, or wrote more; the number of any
// system call that failed. exitCode is the child's status once it has ended, on every path that
// started it.
Result RunRestricted(const std::wstring& program, const std::wstring& arguments,
                     std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                     DWORD timeoutMs, DWORD& exitCode);

} // namespace sys

// What chronex-sync --query prints.
#pragma once

#include "sntp/client.h"
#include "tools/samples.h"

#include <cstdint>
#include <string>

// The text in the locale's encoding, '?' for a character it lacks.
std::string LocaleText(const std::wstring& text);
// A server's name as chronex-sync prints it, in the locale's encoding: a backslash as \\, a line
// feed as \n and every other control character (C0, DEL, C1) as a backslash and three octal
// digits, ESC as \033, so that a name can neither begin a line of its own nor reach the
// terminal as a command.
std::string PrintedName(const std::wstring& name);

// The server's answer, one field a line: the server as named (PrintedName), offset and delay in
// seconds, six decimals.
// keptByService: whether a time service keeps this machine's clock. certificate: for an answer
// authenticated by NTS, the subject of the server's certificate; nullptr otherwise. samples:
// where more than one request was sent, all of them, of which response is the one used; the
// text then says how many were answered. witnesses: for a time authenticated from a clock too
// far off for the certificate, how many witnesses agreed with it (a line after the
// certificate's); 0 otherwise.
std::string QueryReport(const std::wstring& server, const SNTPResponse& response,
                        bool keptByService, const std::string* certificate = nullptr,
                        const std::vector<Sample>* samples = nullptr, int witnesses = 0);
// The same answer as one JSON object on one line, for scripts: the server as named, the address
// asked, stratum, leap, offset, delay and the server's transmit time in ISO 8601 UTC to the
// microsecond; with samples, a member "samples" lists each request's outcome in order: its
// address, offset, delay and server time, or the error number of one that failed; with
// witnesses, a member "witnesses" after "certificate".
std::string QueryJson(const std::wstring& server, const SNTPResponse& response, bool keptByService,
                      const std::string* certificate = nullptr,
                      const std::vector<Sample>* samples = nullptr, int witnesses = 0);
// One sentence naming the server (PrintedName) and the error number, with its meaning where
// known; for a failure whose time ran out, what did not answer within timeoutMs (a time-out,
// 10060, with nothing named is the reply's).
std::string QueryFailure(const std::wstring& server, sys::Error error,
                         std::uint32_t timeoutMs = 5000, Awaited awaited = Awaited::Nothing);
// The same as --json gives it: one JSON object on one line, the number and that sentence (the
// name in ASCII, other characters as \u escapes).
std::string FailureJson(const std::wstring& server, sys::Error error,
                        std::uint32_t timeoutMs = 5000, Awaited awaited = Awaited::Nothing);
// What the error means in words, as the failures above say it ("no reply within 5 seconds",
// "host not found"); empty for a number without words of its own.
std::string FailureWords(sys::Error error, std::uint32_t timeoutMs = 5000,
                         Awaited awaited = Awaited::Nothing);

// Errors as values. Every system reports a failure by the number the status texts show, which
// is Windows' numbering (a Winsock or system error, or a certificate's HRESULT as an unsigned
// number); the Linux layer translates errno and the resolver's codes where it meets them.
#pragma once

#include <cstdint>

namespace sys {

using Error = std::uint32_t; // 0: none

// The outcome of an operation: done, or the number of what stopped it.
class [[nodiscard]] Result {
public:
    constexpr Result() = default;
    constexpr Result(Error error) : m_error(error) {}
    Result(bool) = delete; // a truth value is no error number

    constexpr explicit operator bool() const { return m_error == 0; }
    constexpr Error error() const { return m_error; }

private:
    Error m_error = 0;
};

} // namespace sys

// The numbers the program itself gives or looks for.
namespace err {
enum : sys::Error {
    none = 0,
    accessDenied = 5,
    notEnoughMemory = 8,
    invalidData = 13, // a reply or record refused
    genFailure = 31,  // the random source failed
    invalidParameter = 87,
    modNotFound = 126, // the TLS module is missing
    noUnicodeTranslation = 1113,
    privilegeNotHeld = 1314, // no right to set the clock
    // Winsock's
    messageSize = 10040,
    networkUnreachable = 10051,
    connectionReset = 10054, // a datagram met a closed port
    timedOut = 10060,
    connectionRefused = 10061,
    hostUnreachable = 10065,
    notInitialised = 10093, // the socket library was not started
    hostNotFound = 11001,
    tryAgain = 11002,
    noData = 11004, // the host has no IPv4 or IPv6 address
    // Certificates' HRESULTs, negative where printed as signed numbers
    certExpired = 0x800B0101,
    certUntrustedRoot = 0x800B0109,
    certNameMismatch = 0x800B010F,
};
} // namespace err

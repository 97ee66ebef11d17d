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
inline constexpr sys::Error none = 0;
inline constexpr sys::Error accessDenied = 5;
inline constexpr sys::Error notEnoughMemory = 8;
inline constexpr sys::Error invalidData = 13;        // a reply or record refused
inline constexpr sys::Error genFailure = 31;         // the random source failed
inline constexpr sys::Error invalidParameter = 87;
inline constexpr sys::Error modNotFound = 126;       // the TLS module is missing
inline constexpr sys::Error noUnicodeTranslation = 1113;
inline constexpr sys::Error privilegeNotHeld = 1314; // no right to set the clock
inline constexpr sys::Error messageSize = 10040;
inline constexpr sys::Error networkUnreachable = 10051;
inline constexpr sys::Error connectionReset = 10054; // a datagram met a closed port
inline constexpr sys::Error timedOut = 10060;
inline constexpr sys::Error connectionRefused = 10061;
inline constexpr sys::Error hostUnreachable = 10065;
inline constexpr sys::Error notInitialised = 10093; // the socket library was not started
inline constexpr sys::Error hostNotFound = 11001;
inline constexpr sys::Error tryAgain = 11002;
inline constexpr sys::Error noData = 11004; // the host has no IPv4 address
inline constexpr sys::Error certExpired = 0x800B0101;
inline constexpr sys::Error certUntrustedRoot = 0x800B0109;
inline constexpr sys::Error certNameMismatch = 0x800B010F;
} // namespace err

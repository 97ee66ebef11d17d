// Finding a server's addresses: an address typed as it is, a name by the system's resolver,
// either at once or within the time an exchange has left.
#pragma once

#include "platform/system.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The moment by which a whole exchange must have ended, lookups included.
using Deadline = sys::Deadline;

inline Deadline DeadlineIn(std::uint32_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The milliseconds left until the deadline, rounded up; 0 once it has passed.
std::uint32_t MsLeft(Deadline deadline);

// What an exchange bounded in time was waiting for when its time ran out.
enum class Awaited { Nothing, NameServer, KeyExchange, Reply };

// An address typed as the host: a dotted IPv4 address as the system reads one, or an IPv6
// address, bare or in brackets.
bool ReadHostAddress(const std::wstring& host, sys::IpAddress& address);

// The host's addresses: the address typed, else those sys::LookUpHost finds (IPv4 first). A
// text with a colon that is no IPv6 address names no host (err::hostNotFound) and is not asked
// for: a resolver would read a zone index, or a port, into it.
sys::Result LookUpAddresses(const std::wstring& host, std::vector<sys::IpAddress>& addresses);

// The same, giving up at the deadline: a resolver may wait for a silent name server far
// longer than an exchange may take (glibc: 5 seconds, twice). A lookup that has not ended then
// fails with err::tryAgain, as one that no name server answers does, and awaited becomes
// Awaited::NameServer; it goes on alone and its answer is dropped.
sys::Result ResolveBy(const std::wstring& host, Deadline deadline,
                      std::vector<sys::IpAddress>& addresses, Awaited& awaited);

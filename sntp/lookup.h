// Finding a server's IPv4 address: a dotted address as it is, a name by the system's resolver,
// either at once or within the time an exchange has left.
#pragma once

#include "platform/system.h"

#include <chrono>
#include <cstdint>
#include <string>

// The moment by which a whole exchange must have ended, lookups included.
using Deadline = sys::Deadline;

inline Deadline DeadlineIn(std::uint32_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The milliseconds left until the deadline, rounded up; 0 once it has passed.
std::uint32_t MsLeft(Deadline deadline);

// What an exchange bounded in time was waiting for when its time ran out.
enum class Awaited { Nothing, NameServer, KeyExchange, Reply };

// The host's IPv4 address in network order, as sys::LookUpIPv4 finds it, giving up at the
// deadline: a resolver may wait for a silent name server far
// longer than an exchange may take (glibc: 5 seconds, twice). A lookup that has not ended then
// fails with err::tryAgain, as one that no name server answers does, and awaited becomes
// Awaited::NameServer; it goes on alone and its answer is dropped.
sys::Result ResolveIPv4By(const std::wstring& host, Deadline deadline, std::uint32_t& address,
                          Awaited& awaited);

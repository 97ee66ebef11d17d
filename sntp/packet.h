// The SNTP wire format: the client's request and the checks every reply must pass before any
// of its fields is used.
#pragma once

#include "sntp/timestamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t sntpHeaderSize = 48;
// The header plus a key identifier and a message digest.
inline constexpr std::size_t sntpReplyBufferSize = 68;

using SNTPRequest = std::array<std::uint8_t, sntpHeaderSize>;
using SNTPReplyBuffer = std::array<std::uint8_t, sntpReplyBufferSize>;
// A reply as received, at least a header's size.
using ReplyBytes = std::span<const std::uint8_t>;

// Leap indicator 0, version 3, mode 3 (client); the transmit field, bytes 40 to 47, holds the
// cookie the reply must echo.
SNTPRequest BuildRequest(CSNTPTimestamp cookie);

// The client checks: at least a header received, mode 4 (server), stratum 1 to 15, leap
// indicator not 3 (unsynchronised), a transmit and a receive time, the reply not sent before
// the request arrived (transmit not before receive), and the originate time echoing all 64
// bits of the request's cookie.
bool IsValidReply(ReplyBytes reply, std::size_t received, CSNTPTimestamp cookie);

// What a server's Kiss-o'-Death (stratum 0, the code in the reference ID) asks of the client:
// DENY and RSTR to stop sending to it, RATE to ask less often. Other codes ask nothing.
enum class KissCode : std::uint8_t { none = 0, deny = 1, restrict = 2, rate = 3 };

// The kiss code of a reply that is an answer to the request (at least a header, mode 4, the
// originate time echoing the cookie) with stratum 0; none for any other, so that a datagram
// that does not answer the request cannot silence the server.
KissCode KissOf(ReplyBytes reply, std::size_t received, CSNTPTimestamp cookie);

int LeapIndicator(ReplyBytes reply);
int Stratum(ReplyBytes reply);
// The timestamp whose seconds word starts at the given byte.
CSNTPTimestamp TimestampAt(ReplyBytes reply, std::size_t offset);

inline constexpr std::size_t referenceIdOffset = 12;
inline constexpr std::size_t originateOffset = 24;
inline constexpr std::size_t receiveOffset = 32;
inline constexpr std::size_t transmitOffset = 40;

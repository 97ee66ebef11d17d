// The extension fields that make an NTP exchange authenticated by NTS (RFC 8915, section 5):
// the request's Unique Identifier, cookie and Authenticator, and the checks of the reply's.
// The AEAD itself is the tls layer's; these functions take it as sealing and opening calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr std::size_t ntsUniqueIdSize = 32;
inline constexpr std::size_t ntsNonceSize = 16;

using NtsBytes = std::span<const std::uint8_t>;
// Seals (associated data, nonce) with an empty plaintext into the synthetic IV and ciphertext.
using NtsSeal =
    std::function<bool(NtsBytes associated, NtsBytes nonce, std::vector<std::uint8_t>& sealed)>;
// TRUE only if sealed opens under (associated data, nonce).
using NtsOpen = std::function<bool(NtsBytes associated, NtsBytes nonce, NtsBytes sealed)>;

// The header (48 bytes) followed by the Unique Identifier, the cookie and the Authenticator
// sealed over everything before it. FALSE if sealing fails.
bool AppendNtsFields(std::vector<std::uint8_t>& packet, NtsBytes uniqueId, NtsBytes cookie,
                     NtsBytes nonce, const NtsSeal& seal);

// The reply's fields after its 48-byte header: every field well formed (a length that is a
// multiple of 4, at least 16 and within the datagram), a Unique Identifier equal to ours among
// them, and an Authenticator, last, that opens over everything before it.
bool NtsReplyAuthentic(NtsBytes reply, NtsBytes uniqueId, const NtsOpen& open);

// The extension fields that make an NTP exchange authenticated by NTS (RFC 8915, section 5):
// the request's Unique Identifier, cookie and Authenticator, and the checks of the reply's.
// The AEAD itself is the tls layer's; these functions take it as sealing and opening calls.
#pragma once

#include "sntp/secret_bytes.h"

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
// True only if sealed opens under (associated data, nonce), with what it hid: the encrypted
// extension fields.
using NtsOpen = std::function<bool(NtsBytes associated, NtsBytes nonce, NtsBytes sealed,
                                   SecretBytes& plaintext)>;
using NtsCookies = std::vector<SecretBytes>;

// The header (48 bytes) followed by the Unique Identifier, the cookie and the Authenticator
// sealed over everything before it. False if sealing fails.
bool AppendNtsFields(std::vector<std::uint8_t>& packet, NtsBytes uniqueId, NtsBytes cookie,
                     NtsBytes nonce, const NtsSeal& seal);

// The reply's fields after its 48-byte header: every field well formed (a length that is a
// multiple of 4, at least 16 and within the datagram), a Unique Identifier equal to ours among
// them, and an Authenticator, last, that opens over everything before it. newCookies, if given,
// receives the new cookies among the encrypted fields of a reply that passes.
bool NtsReplyAuthentic(NtsBytes reply, NtsBytes uniqueId, const NtsOpen& open,
                       NtsCookies* newCookies = nullptr);

// The NTS Cookie fields among the encrypted fields (RFC 8915, section 5.7), each body whole, in
// their order: at most ntsMaxCookies, passing over any of more than ntsMaxCookieSize bytes. The
// reading ends at the first field that is not well formed, keeping what came before: the reply
// itself is authentic whatever its cookies are.
NtsCookies NtsReplyCookies(NtsBytes plaintext);

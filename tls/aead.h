// AEAD_AES_SIV_CMAC_256 (RFC 5297), with which NTS authenticates NTP packets: a 32-byte key, a
// header of components that are authenticated only (for NTS the associated data, then the
// nonce), and a plaintext that is also hidden. What is sealed is the 16-byte synthetic IV
// followed by the ciphertext.
#pragma once

#include "sntp/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace aead {

inline constexpr std::size_t sivKeySize = 32;
inline constexpr std::size_t sivTagSize = 16;

using Bytes = std::span<const std::uint8_t>;
using Header = std::initializer_list<Bytes>;

// False if the key is not 32 bytes or the library fails.
bool SivSeal(Bytes key, Header header, Bytes plaintext, std::vector<std::uint8_t>& sealed);
// False, with nothing in plaintext, unless sealed came from SivSeal with the same key and
// header. What it hides (NTS: the new cookies) is held, even when it is refused, where it is
// wiped once done with.
bool SivOpen(Bytes key, Header header, Bytes sealed, SecretBytes& plaintext);

} // namespace aead

// Key-exchange records as the tests write a server's answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ke_records {

using Bytes = std::vector<std::uint8_t>;

// One record: critical bit and type, then the body's length and the body.
// Sized at once: GCC 12 built for 32-bit x86 takes an insert after the four bytes for an
// overflow.
inline Bytes Record(std::uint16_t type, const Bytes& body) {
    Bytes r(4 + body.size());
    r[0] = std::uint8_t(type >> 8);
    r[1] = std::uint8_t(type);
    r[2] = std::uint8_t(body.size() >> 8);
    r[3] = std::uint8_t(body.size());
    std::copy(body.begin(), body.end(), r.begin() + 4);
    return r;
}

inline Bytes Join(std::initializer_list<Bytes> records) {
    Bytes all;
    for (const Bytes& r : records)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

// NTPv4, AEAD_AES_SIV_CMAC_256, a cookie of 100 bytes of C0, End of Message.
inline const Bytes protocol = Record(0x8001, {0, 0});
inline const Bytes aead = Record(0x8004, {0, 15});
inline const Bytes cookie = Record(5, Bytes(100, 0xC0));
inline const Bytes end = Record(0x8000, {});

} // namespace ke_records

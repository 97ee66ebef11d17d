#include "sntp/transmit_cookie.h"

#include <cstdint>

sys::Result RandomTransmitCookie(CSNTPTimestamp& cookie) {
    std::uint8_t random[8];
    if (const sys::Result filled = sys::FillRandom(random, sizeof random); !filled)
        return filled;
    // In the order the bytes go out.
    std::uint64_t value = 0;
    for (const std::uint8_t byte : random)
        value = value << 8 | byte;
    cookie = CSNTPTimestamp(value);
    return {};
}

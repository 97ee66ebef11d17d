#include "sntp/transmit_cookie.h"

#include "platform/system_calls.h"

#include <cstdint>

BOOL RandomTransmitCookie(CSNTPTimestamp& cookie) {
    std::uint8_t random[8];
    if (!sys::FillRandom(random, sizeof random))
        return FALSE;
    // In the order the bytes go out.
    std::uint64_t value = 0;
    for (const std::uint8_t byte : random)
        value = value << 8 | byte;
    cookie = CSNTPTimestamp(value);
    return TRUE;
}

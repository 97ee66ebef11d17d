// The request's transmit time, which the reply must echo: the clock reading with the rest of
// its millisecond filled by unpredictable bits, so that only a server that saw the request can
// answer it, while the time still lies within the millisecond the clock read.
#pragma once

#include "sntp/timestamp.h"

#include <cstdint>

// The reading (a millisecond of Now's table) moved within its millisecond by random / 2^32 of
// it: from the millisecond's first fraction to its last.
CSNTPTimestamp WithinMillisecond(CSNTPTimestamp reading, std::uint32_t random);

// Now, made unpredictable. FALSE with the random source's error, so that no predictable
// request is ever sent.
BOOL UnpredictableTransmitTime(CSNTPTimestamp& transmit);

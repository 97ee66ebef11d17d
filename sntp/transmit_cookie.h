// The request's transmit field, which the reply must echo: 64 random bits rather than a clock
// reading, so that only a server that saw the request can answer it and nothing of this
// machine's clock goes out. The client keeps its own send time apart.
#pragma once

#include "sntp/timestamp.h"

// Fails with the random source's error, so that no predictable request is ever sent.
sys::Result RandomTransmitCookie(CSNTPTimestamp& cookie);

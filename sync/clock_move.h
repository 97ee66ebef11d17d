// Moving the clock by an offset measured: the target is this clock's own reading moved by it,
// taken right before the clock call, wherever that call is made.
#pragma once

#include "platform/result.h"

// Whether an exchange can have measured the offset: a number, and less than 2^33 s either way
// (the NTP era is 2^32 s).
bool IsMeasurableOffset(double localClockOffset);

// Sets the clock to its reading now moved by the offset (a sys::MoveBy). err::invalidParameter
// for an offset no exchange measures, unseen by the clock call.
sys::Result SetClockFromOffset(double localClockOffset);

// How far a synchronisation would move the clock for a measured offset, in seconds: the offset
// itself, but for a clock more than 68 years from the server's, where the offset is modulo
// 2^32 s and the move is what the clock is set to less what it reads.
double ClockMove(double localClockOffset);

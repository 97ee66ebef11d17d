// The clock keeper and its partner's side of their socket: one request, the offset measured (a
// double, 8 bytes), and one answer, the clock call's error number (4 bytes). The keeper reads its
// own clock, so that the partner cannot name the time itself.
#pragma once

#include "platform/system.h"

// The keeper's end is kept here in the partner once it has one; -1 before.
void SetKeeperSocket(int socket);
int KeeperSocket();

// The partner's request: the keeper moves the clock by the offset, or says why it did not.
// False, with answer unset, when the keeper could not be asked (it has gone).
bool AskKeeper(int socket, double offset, sys::Error& answer);

// The keeper's loop: each request of the exact size goes to move, any other, an empty one
// included, is refused with err::invalidParameter unseen by it; every request has its answer.
// Returns when the partner's end closes.
void ServeClockRequests(int socket, sys::MoveBy move);

// A keeper started apart says it is ready, confined, with one answer of none before any request.
bool SayReady(int socket);
bool AwaitReady(int socket, int timeLimitMs);

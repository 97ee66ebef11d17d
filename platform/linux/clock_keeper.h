// The clock keeper and its partner's side of their socket: one request, a target time as a
// fixed-size record, and one answer, the clock call's error number.
#pragma once

#include "platform/system.h"

#include <functional>

// The keeper's end is kept here in the partner once the program has split; -1 before.
void SetKeeperSocket(int socket);
int KeeperSocket();

// The partner's request: the keeper sets the clock to the record, or says why it did not.
sys::Result AskKeeper(int socket, const sys::SystemTime& utc);

// The keeper's loop: each request of the exact size and with every field in range goes to
// setClock, any other is refused with err::invalidParameter unseen by it; every request has its
// answer. Returns when the partner's end closes.
void ServeClockRequests(int socket,
                        const std::function<sys::Result(const sys::SystemTime&)>& setClock);

// Setting the clock in this process, the right raised around the one call.
sys::Result SetClockHere(const sys::SystemTime& utc);

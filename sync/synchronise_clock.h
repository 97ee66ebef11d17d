// One complete synchronisation: query the server, move the system clock by the measured
// offset with the right to set it raised only around the clock call, and describe the outcome
// in one line.
#pragma once

#include "sntp/client.h"
#include "sync/clock_move.h"

#include <functional>
#include <string>

// server: a host name, or an IPv4 or IPv6 address, already trimmed and not empty.
std::wstring SynchroniseClock(const std::wstring& server);
// The same with the query given: one that fills the record, or fails with the reason (an NTS
// query, for one).
std::wstring SynchroniseClockBy(const std::function<sys::Result(SNTPResponse&)>& query);

// One complete synchronisation: query the server, move the system clock by the measured
// offset with the system-time privilege raised only around the clock call, and describe the
// outcome in one line.
#pragma once

#include <string>

// server: a host name or dotted IPv4 address, already trimmed and not empty.
std::wstring SynchroniseClock(const std::wstring& server);

#include "platform/system_calls.h"

namespace sys {

// Windows keeps no receive time for a datagram: the clock is read once the socket is
// readable, right before the datagram is taken.
int RecvWithArrival(winsock::SOCKET s, char* buffer, int length, FILETIME* arrival) {
    ::GetSystemTimePreciseAsFileTime(arrival);
    return ::recv(s, buffer, length, 0);
}

} // namespace sys

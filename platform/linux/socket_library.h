// What the socket library's files share: whether it has been started, and its receive.
#pragma once

#include "platform.h"

#include <sys/socket.h>

namespace winsock {

// Sockets fail with WSANOTINITIALISED until this is set.
void SetSocketLibraryStarted(bool started);

// recvmsg with recv's results: the byte count, or SOCKET_ERROR with the last error, which is
// WSAEMSGSIZE for a datagram longer than the buffers (they then hold its first bytes).
int ReceiveMessage(SOCKET s, msghdr& message, int flags);

} // namespace winsock

// Between the socket library's start-up and its sockets: whether it has been started.
#pragma once

namespace winsock {

// Sockets fail with WSANOTINITIALISED until this is set.
void SetSocketLibraryStarted(bool started);

} // namespace winsock

// What the socket files share: the program's socket as Winsock's, and Winsock's last error as
// the program's error.
#pragma once

#include "platform/system.h"
#include "windows_api.h"

namespace sys {

// The same handle: INVALID_SOCKET is noSocket.
inline SOCKET Native(Socket socket) {
    return static_cast<SOCKET>(socket);
}

inline Error LastSocketError() {
    return Error(::WSAGetLastError());
}

} // namespace sys

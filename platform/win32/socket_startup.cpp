#include "platform.h"

namespace winsock {

int WSAStartup(WORD versionRequested, WSADATA* data) {
    return ::WSAStartup(versionRequested, data);
}

} // namespace winsock

#include "platform/system.h"
#include "windows_api.h"

namespace sys {

NetworkStart StartNetwork() {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return NetworkStart::failed;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2)
        return NetworkStart::otherVersion;
    return NetworkStart::started;
}

} // namespace sys

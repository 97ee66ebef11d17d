// Starting the socket library: the version asked for, up to the highest this library offers.
#include "platform.h"
#include "socket_library.h"

namespace winsock {
namespace {

constexpr WORD highestVersion = MAKEWORD(2, 2);

} // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (data == nullptr)
        return static_cast<int>(WSAEFAULT);
    if (LOBYTE(versionRequested) == 0)
        return static_cast<int>(WSAVERNOTSUPPORTED);
    bool newer = LOBYTE(versionRequested) > 2 ||
                 (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2);
    data->wVersion = newer ? highestVersion : versionRequested;
    data->wHighVersion = highestVersion;
    SetSocketLibraryStarted(true);
    return 0;
}

} // namespace winsock

#include "fake_socket_startup.h"

#include "windows_api.h"

FakeSocketStartup& FakeStartup() {
    static FakeSocketStartup startup;
    return startup;
}

namespace sys {

// Winsock counts its starts for the whole process: a failure is reported without starting it,
// and otherwise the real library starts, whatever version the stand-in reports, so that the
// sockets the test goes on to make work.
NetworkStart StartNetwork() {
    const NetworkStart scripted = FakeStartup().result;
    if (scripted == NetworkStart::failed)
        return scripted;
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return NetworkStart::failed;
    return scripted;
}

} // namespace sys

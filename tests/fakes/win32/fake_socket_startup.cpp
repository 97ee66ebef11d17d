#include "fake_socket_startup.h"

FakeSocketStartup& FakeStartup() {
    static FakeSocketStartup startup;
    return startup;
}

namespace winsock {

// Winsock counts its starts for the whole process: a failure is reported without starting
// it, and a success starts the real library with the version the stand-in reports.
int WSAStartup(WORD, WSADATA* data) {
    const FakeSocketStartup& f = FakeStartup();
    if (f.result != 0)
        return f.result;
    const int result = ::WSAStartup(MAKEWORD(2, 2), data);
    data->wVersion = f.version;
    data->wHighVersion = f.version;
    return result;
}

} // namespace winsock

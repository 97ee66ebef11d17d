#include "fake_socket_startup.h"

#include "socket_library.h"

FakeSocketStartup& FakeStartup() {
    static FakeSocketStartup startup;
    return startup;
}

namespace winsock {

int WSAStartup(WORD, WSADATA* data) {
    const FakeSocketStartup& f = FakeStartup();
    data->wVersion = f.version;
    data->wHighVersion = f.version;
    SetSocketLibraryStarted(f.result == 0);
    return f.result;
}

} // namespace winsock

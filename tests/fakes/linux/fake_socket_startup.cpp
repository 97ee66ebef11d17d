#include "fake_socket_startup.h"

FakeSocketStartup& FakeStartup() {
    static FakeSocketStartup startup;
    return startup;
}

// Linux's sockets need no start: the stand-in only reports what the test scripted.
sys::NetworkStart sys::StartNetwork() {
    return FakeStartup().result;
}

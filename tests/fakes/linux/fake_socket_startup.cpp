#include "fake_socket_startup.h"

#include <csignal>

FakeSocketStartup& FakeStartup() {
    static FakeSocketStartup startup;
    return startup;
}

// Linux's sockets need no start: the stand-in reports what the test scripted, and otherwise does
// what the real start does, so that a write to a closed connection fails rather than ends the
// tests.
sys::NetworkStart sys::StartNetwork() {
    const NetworkStart scripted = FakeStartup().result;
    if (scripted != NetworkStart::failed)
        std::signal(SIGPIPE, SIG_IGN);
    return scripted;
}

// A stand-in for starting the socket library, so that tests can make it fail or offer another
// version.
#pragma once

#include "platform.h"

struct FakeSocketStartup {
    int result = 0;                // WSAStartup's result; the library starts only on 0
    WORD version = MAKEWORD(2, 2); // the version it reports
};

FakeSocketStartup& FakeStartup();

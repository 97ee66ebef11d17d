// A stand-in for starting the network, so that tests can make it fail or offer another version.
#pragma once

#include "platform/system.h"

struct FakeSocketStartup {
    sys::NetworkStart result = sys::NetworkStart::started;
};

FakeSocketStartup& FakeStartup();

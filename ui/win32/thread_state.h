// How a worker thread is made on Windows: the C runtime's _beginthreadex, created suspended.
#pragma once

#include "window_types.h"

class ThreadState {
public:
    bool started = false; // dialog thread only

    static unsigned __stdcall Run(void* self);
};

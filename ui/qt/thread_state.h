// How a worker thread is made on Linux: POSIX threads, and an exit code kept beside it that the
// thread's handle points to.
#pragma once

#include "window_types.h"

#include <atomic>
#include <pthread.h>
#include <semaphore>

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

class ThreadState {
public:
    std::atomic<DWORD> exitCode{STILL_ACTIVE};
    pthread_t thread{};
    bool joinable = false;
    std::binary_semaphore start{0};
    std::atomic<bool> suspended{false};
    bool cancelled = false;

    static void* Run(void* self);
};

// STILL_ACTIVE while the thread runs, then the value its procedure returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Worker threads: a thread object whose handle tells, after the thread has ended, how it ended.
#pragma once

#include "window_types.h"

#include <atomic>
#include <functional>
#include <pthread.h>
#include <semaphore>
#include <vector>

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

using AFX_THREADPROC = UINT (*)(LPVOID);
struct SECURITY_ATTRIBUTES;

class CWinThread {
public:
    // The handle stays valid as long as the object; the object waits for its thread when it is
    // destroyed, so nothing the thread uses goes away under it.
    HANDLE m_hThread = nullptr;
    // TRUE: the object deletes itself when its thread ends, and must not be used after
    // ResumeThread.
    BOOL m_bAutoDelete = TRUE;

    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts a suspended thread; returns the previous suspend count.
    DWORD ResumeThread();

    // The thread's own: runs done on it once its procedure has returned, before its exit code
    // is set and before the object may delete itself.
    void AtEnd(std::function<void()> done);

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      SECURITY_ATTRIBUTES*);
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    static void* Run(void* self);

    AFX_THREADPROC m_proc;
    LPVOID m_param;
    std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
    pthread_t m_thread{};
    bool m_joinable = false;
    std::binary_semaphore m_start{0};
    std::atomic<bool> m_suspended{false};
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_atEnd;
};

// The object of the worker thread that calls it; nullptr on any other thread.
CWinThread* CurrentWinThread();

// Starts proc(param) on a new thread. nullptr when the thread cannot be created. Only normal
// priority is offered; a stack size of 0 means the default.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           SECURITY_ATTRIBUTES* security = nullptr);

// STILL_ACTIVE while the thread runs, then the value its procedure returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

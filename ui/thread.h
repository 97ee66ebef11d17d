// Worker threads: a thread object whose handle tells, after the thread has ended, how it ended
// (GetExitCodeThread). How the thread is made is the backend's ThreadState.
#pragma once

#include "thread_state.h"
#include "window_types.h"

#include <functional>
#include <vector>

using AFX_THREADPROC = UINT (*)(LPVOID);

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
    friend class ThreadState;
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      LPSECURITY_ATTRIBUTES);
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    // On the thread: the procedure and then what is to run at its end; the procedure's result.
    UINT RunProcedure();

    AFX_THREADPROC m_proc;
    LPVOID m_param;
    std::vector<std::function<void()>> m_atEnd;
    ThreadState m_state;
};

// The object of the worker thread that calls it; nullptr on any other thread.
CWinThread* CurrentWinThread();

// Starts proc(param) on a new thread. nullptr when the thread cannot be created. A stack size
// of 0 means the default; on Linux every worker runs at normal priority.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);

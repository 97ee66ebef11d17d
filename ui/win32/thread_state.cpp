#include "ui/thread.h"

#include <process.h>

CWinThread::~CWinThread() {
    if (m_hThread == nullptr)
        return;
    if (!m_state.started) {
        // A thread never resumed ends without running its procedure.
        m_proc = nullptr;
        ::ResumeThread(m_hThread);
    }
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() {
    m_state.started = true;
    return ::ResumeThread(m_hThread);
}

unsigned __stdcall ThreadState::Run(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    if (thread->m_proc == nullptr)
        return 0;
    const UINT code = thread->RunProcedure();
    if (thread->m_bAutoDelete) {
        // Its own handle is not waited for: the thread is ending.
        const HANDLE handle = thread->m_hThread;
        thread->m_hThread = nullptr;
        delete thread;
        CloseHandle(handle);
    }
    return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES security) {
    auto* thread = new CWinThread(proc, param);
    // Suspended until the object is complete.
    const auto handle = reinterpret_cast<HANDLE>(
        _beginthreadex(security, stackSize, &ThreadState::Run, thread, CREATE_SUSPENDED, nullptr));
    if (handle == nullptr) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread = handle;
    SetThreadPriority(handle, priority);
    if (!(createFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

#include "ui/thread.h"

CWinThread::~CWinThread() {
    if (m_state.suspended.exchange(false)) {
        // Never resumed: let the thread end without running the procedure.
        m_state.cancelled = true;
        m_state.start.release();
    }
    if (m_state.joinable)
        pthread_join(m_state.thread, nullptr);
}

DWORD CWinThread::ResumeThread() {
    if (!m_state.suspended.exchange(false))
        return 0;
    m_state.start.release();
    return 1;
}

void* ThreadState::Run(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    ThreadState& state = thread->m_state;
    state.start.acquire();
    if (state.cancelled)
        return nullptr;
    const UINT code = thread->RunProcedure();
    if (thread->m_bAutoDelete) {
        pthread_detach(state.thread);
        state.joinable = false;
        delete thread;
        return nullptr;
    }
    state.exitCode.store(code);
    return nullptr;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES) {
    auto* thread = new CWinThread(proc, param);
    ThreadState& state = thread->m_state;
    // The handle is where the exit code is kept.
    thread->m_hThread = &state.exitCode;
    const bool suspended = (createFlags & CREATE_SUSPENDED) != 0;
    state.suspended = suspended;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    const int error = pthread_create(&state.thread, &attributes, &ThreadState::Run, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        state.suspended = false;
        delete thread;
        return nullptr;
    }
    state.joinable = true;
    if (!suspended)
        state.start.release();
    return thread;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    if (thread == nullptr || exitCode == nullptr)
        return FALSE;
    *exitCode = static_cast<const std::atomic<DWORD>*>(thread)->load();
    return TRUE;
}

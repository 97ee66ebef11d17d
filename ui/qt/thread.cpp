#include "thread.h"

namespace {

thread_local CWinThread* currentWinThread = nullptr;

} // namespace

CWinThread* CurrentWinThread() {
    return currentWinThread;
}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_proc(proc), m_param(param) {
    m_hThread = &m_exitCode;
}

CWinThread::~CWinThread() {
    if (m_suspended.exchange(false)) {
        // Never resumed: let the thread end without running the procedure.
        m_cancelled = true;
        m_start.release();
    }
    if (m_joinable)
        pthread_join(m_thread, nullptr);
}

DWORD CWinThread::ResumeThread() {
    if (!m_suspended.exchange(false))
        return 0;
    m_start.release();
    return 1;
}

void CWinThread::AtEnd(std::function<void()> done) {
    m_atEnd.push_back(std::move(done));
}

void* CWinThread::Run(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    thread->m_start.acquire();
    if (thread->m_cancelled)
        return nullptr;
    currentWinThread = thread;
    const UINT code = thread->m_proc(thread->m_param);
    for (const auto& done : thread->m_atEnd)
        done();
    currentWinThread = nullptr;
    if (thread->m_bAutoDelete) {
        pthread_detach(thread->m_thread);
        thread->m_joinable = false;
        delete thread;
        return nullptr;
    }
    thread->m_exitCode.store(code);
    return nullptr;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT stackSize,
                           DWORD createFlags, SECURITY_ATTRIBUTES*) {
    auto* thread = new CWinThread(proc, param);
    const bool suspended = (createFlags & CREATE_SUSPENDED) != 0;
    thread->m_suspended = suspended;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    const int error = pthread_create(&thread->m_thread, &attributes, &CWinThread::Run, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        thread->m_suspended = false;
        delete thread;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    thread->m_joinable = true;
    if (!suspended)
        thread->m_start.release();
    return thread;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    if (thread == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = static_cast<const std::atomic<DWORD>*>(thread)->load();
    return TRUE;
}

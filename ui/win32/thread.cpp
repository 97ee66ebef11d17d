#include "thread.h"

#include <process.h>

namespace {

thread_local CWinThread* currentWinThread = nullptr;

} // namespace

CWinThread* CurrentWinThread() {
    return currentWinThread;
}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_proc(proc), m_param(param) {}

CWinThread::~CWinThread() {
    if (m_hThread == nullptr)
        return;
    if (!m_started) {
        // A thread never resumed ends without running its procedure.
        m_proc = nullptr;
        ::ResumeThread(m_hThread);
    }
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() {
    m_started = true;
    return ::ResumeThread(m_hThread);
}

void CWinThread::AtEnd(std::function<void()> done) {
    m_atEnd.push_back(std::move(done));
}

unsigned __stdcall CWinThread::Run(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    if (thread->m_proc == nullptr)
        return 0;
    currentWinThread = thread;
    const UINT code = thread->m_proc(thread->m_param);
    for (const auto& done : thread->m_atEnd)
        done();
    currentWinThread = nullptr;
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
        _beginthreadex(security, stackSize, &CWinThread::Run, thread, CREATE_SUSPENDED, nullptr));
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

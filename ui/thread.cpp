#include "ui/thread.h"

namespace {

thread_local CWinThread* currentWinThread = nullptr;

} // namespace

CWinThread* CurrentWinThread() {
    return currentWinThread;
}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_proc(proc), m_param(param) {}

void CWinThread::AtEnd(std::function<void()> done) {
    m_atEnd.push_back(std::move(done));
}

UINT CWinThread::RunProcedure() {
    currentWinThread = this;
    const UINT code = m_proc(m_param);
    for (const auto& done : m_atEnd)
        done();
    currentWinThread = nullptr;
    return code;
}

#include "ui/dialog_workers.h"

#include "ui/thread.h"

DialogWorkers::DialogWorkers(DialogThreadCalls* calls, std::function<HWND()> window)
    : m_calls(calls), m_window(std::move(window)), m_link(std::make_shared<Link>()) {
    m_link->calls = calls;
    m_link->workers = this;
}

DialogWorkers::~DialogWorkers() {
    // An ending worker holds the mutex while it waits for the dialog's thread, which the
    // closed calls have already let go.
    std::lock_guard lock(m_link->mutex);
    m_link->calls = nullptr;
    m_link->workers = nullptr;
}

BOOL DialogWorkers::Call(const std::function<void()>& work) {
    CWinThread* worker = CurrentWinThread();
    if (worker == nullptr)
        return m_calls->Call(work);
    const std::thread::id self = std::this_thread::get_id();
    bool first = false;
    const BOOL ran = m_calls->Call([&] {
        first = m_running.insert(self).second;
        if (first)
            m_pointer.Show(m_window());
        work();
    });
    if (first) {
        worker->AtEnd([link = m_link, self] {
            std::lock_guard lock(link->mutex);
            if (link->calls != nullptr)
                link->calls->Call([&] { link->workers->Ended(self); });
        });
    }
    return ran;
}

void DialogWorkers::Ended(std::thread::id worker) {
    m_running.erase(worker);
    if (m_running.empty())
        m_pointer.Hide();
}

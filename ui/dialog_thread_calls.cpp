#include "ui/dialog_thread_calls.h"

DialogThreadCalls::DialogThreadCalls(std::function<bool()> wake)
    : m_dialogThread(std::this_thread::get_id()), m_wake(std::move(wake)) {}

DialogThreadCalls::~DialogThreadCalls() {
    Close();
}

BOOL DialogThreadCalls::Call(const std::function<void()>& work) {
    if (std::this_thread::get_id() == m_dialogThread) {
        if (m_closed)
            return FALSE;
        work();
        return TRUE;
    }
    auto request = std::make_shared<Request>(Request{&work});
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return FALSE;
    m_pending.push_back(request);
    if (!m_wake()) {
        m_pending.pop_back();
        return FALSE;
    }
    // Work that has begun is waited for even when the dialog closes meanwhile: it uses the
    // caller's function object.
    m_changed.wait(lock, [&] { return request->done || (m_closed && !request->running); });
    return request->done ? TRUE : FALSE;
}

void DialogThreadCalls::RunPending() {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_pending.empty())
                return;
            request = m_pending.front();
            m_pending.pop_front();
            request->running = true;
        }
        (*request->work)();
        {
            std::lock_guard lock(m_mutex);
            request->done = true;
        }
        m_changed.notify_all();
    }
}

void DialogThreadCalls::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_pending.clear();
    }
    m_changed.notify_all();
}

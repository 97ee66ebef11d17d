#include "ui/dialog_thread_calls.h"

#include <QSocketNotifier>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// The wake-up goes through an eventfd rather than Qt's posted events so that every hand-over
// between the threads is ordered by the mutex below, which thread checkers can follow.
DialogThreadCalls::DialogThreadCalls() : m_dialogThread(std::this_thread::get_id()) {
    m_wakeup = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeup < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_wakeup, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { RunPending(); });
}

DialogThreadCalls::~DialogThreadCalls() {
    Close();
    m_notifier.reset();
    if (m_wakeup >= 0)
        close(m_wakeup);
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
    if (m_closed || m_wakeup < 0)
        return FALSE;
    m_pending.push_back(request);
    const std::uint64_t one = 1;
    if (write(m_wakeup, &one, sizeof one) != sizeof one) {
        m_pending.pop_back();
        return FALSE;
    }
    // Work that has begun is waited for even when the dialog closes meanwhile: it uses the
    // caller's function object.
    m_changed.wait(lock, [&] { return request->done || (m_closed && !request->running); });
    return request->done ? TRUE : FALSE;
}

void DialogThreadCalls::RunPending() {
    std::uint64_t count;
    if (read(m_wakeup, &count, sizeof count) < 0)
        return;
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

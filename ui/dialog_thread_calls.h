// Work handed from a worker thread to a dialog's thread, which alone may touch the dialog's
// widgets and members. The worker waits until the work has run there, so the work and
// everything the dialog thread does never overlap. Once the dialog closes, work is refused and
// a waiting worker is let go, so that it never touches the dialog again.
#pragma once

#include "platform.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

class DialogThreadCalls {
public:
    // Made on the dialog's thread. Workers must have returned from Call before it goes.
    DialogThreadCalls();
    ~DialogThreadCalls();
    DialogThreadCalls(const DialogThreadCalls&) = delete;
    DialogThreadCalls& operator=(const DialogThreadCalls&) = delete;

    // Runs work on the dialog's thread (at once when called there) and returns TRUE once it
    // has run; FALSE, without running it, when the dialog has closed.
    BOOL Call(const std::function<void()>& work);
    // Dialog thread: refuses all later work and releases the waiting worker.
    void Close();

private:
    struct Request {
        const std::function<void()>* work;
        bool running = false;
        bool done = false;
    };
    void RunPending();

    std::thread::id m_dialogThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Request>> m_pending;
    bool m_closed = false;
    int m_wakeup = -1; // eventfd that wakes the dialog thread's event loop
    std::unique_ptr<QSocketNotifier> m_notifier;
};

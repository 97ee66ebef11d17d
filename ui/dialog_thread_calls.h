// Work handed from a worker thread to a dialog's thread, which alone may touch the dialog's
// controls and members. The worker waits until the work has run there, so the work and
// everything the dialog thread does never overlap. Once the dialog closes, work is refused and
// a waiting worker is let go, so that it never touches the dialog again.
#pragma once

#include "window_types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DialogThreadCalls {
public:
    // Made on the dialog's thread. wake asks the dialog's thread, from a worker, to call
    // RunPending soon; it returns false when it cannot. Workers must have returned from Call
    // before the object goes.
    explicit DialogThreadCalls(std::function<bool()> wake);
    ~DialogThreadCalls();
    DialogThreadCalls(const DialogThreadCalls&) = delete;
    DialogThreadCalls& operator=(const DialogThreadCalls&) = delete;

    // Runs work on the dialog's thread (at once when called there) and returns TRUE once it
    // has run; FALSE, without running it, when the dialog has closed.
    BOOL Call(const std::function<void()>& work);
    // Dialog thread: runs the work handed over so far.
    void RunPending();
    // Dialog thread: refuses all later work and releases the waiting worker.
    void Close();

private:
    struct Request {
        const std::function<void()>* work;
        bool running = false;
        bool done = false;
    };

    std::thread::id m_dialogThread;
    std::function<bool()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Request>> m_pending;
    bool m_closed = false;
};

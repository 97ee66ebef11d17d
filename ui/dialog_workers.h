// The worker threads that hand work to a dialog's thread. While any of them runs, the busy
// pointer shows over the dialog; each one's end is handed to the dialog's thread too, so that
// the pointer comes back once its last result has been shown.
#pragma once

#include "busy_pointer.h"
#include "ui/dialog_thread_calls.h"
#include "window_types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class DialogWorkers {
public:
    // Dialog thread. window() names the dialog's window at the time the pointer changes.
    DialogWorkers(DialogThreadCalls* calls, std::function<HWND()> window);
    // Dialog thread, once calls has been closed: a worker that ends later leaves the dialog
    // alone.
    ~DialogWorkers();
    DialogWorkers(const DialogWorkers&) = delete;
    DialogWorkers& operator=(const DialogWorkers&) = delete;

    // Runs work on the dialog's thread as DialogThreadCalls::Call does. The first time a worker
    // thread (CWinThread) calls, the dialog counts it as running until that thread ends.
    BOOL Call(const std::function<void()>& work);

private:
    // What an ending worker reaches: it may outlive the dialog.
    struct Link {
        std::mutex mutex;
        DialogThreadCalls* calls = nullptr;
        DialogWorkers* workers = nullptr;
    };
    void Ended(std::thread::id worker);

    DialogThreadCalls* m_calls;
    std::function<HWND()> m_window;
    std::shared_ptr<Link> m_link;
    std::set<std::thread::id> m_running; // dialog thread only
    BusyPointer m_pointer;
};

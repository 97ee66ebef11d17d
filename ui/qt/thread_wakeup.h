// Wakes the dialog thread's event loop from another thread. The wake-up goes through an
// eventfd rather than Qt's posted events so that every hand-over between the threads is
// ordered by the hand-over's own mutex, which thread checkers can follow.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class ThreadWakeup {
public:
    // Made on the thread to wake, which runs woken from its event loop after each Wake.
    explicit ThreadWakeup(std::function<void()> woken);
    ~ThreadWakeup();
    ThreadWakeup(const ThreadWakeup&) = delete;
    ThreadWakeup& operator=(const ThreadWakeup&) = delete;

    // Any thread; false when the wake-up cannot be sent.
    bool Wake();

private:
    int m_eventFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

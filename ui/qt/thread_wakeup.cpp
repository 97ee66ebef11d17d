#include "thread_wakeup.h"

#include <QSocketNotifier>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

ThreadWakeup::ThreadWakeup(std::function<void()> woken) {
    m_eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_eventFd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_eventFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated,
                     [this, woken = std::move(woken)] {
                         std::uint64_t count;
                         if (read(m_eventFd, &count, sizeof count) >= 0)
                             woken();
                     });
}

ThreadWakeup::~ThreadWakeup() {
    m_notifier.reset();
    if (m_eventFd >= 0)
        close(m_eventFd);
}

bool ThreadWakeup::Wake() {
    const std::uint64_t one = 1;
    return m_eventFd >= 0 && write(m_eventFd, &one, sizeof one) == sizeof one;
}

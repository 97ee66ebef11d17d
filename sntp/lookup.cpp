#include "sntp/lookup.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One lookup on a thread of its own, which may outlive the caller's wait: the two share this
// alone.
struct Lookup {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    sys::Result result;
    std::uint32_t address = 0;

    void Run(const std::wstring& host) {
        std::uint32_t a = 0;
        const sys::Result r = sys::LookUpIPv4(host, a);
        const std::lock_guard lock(mutex);
        result = r;
        address = a;
        done = true;
        ended.notify_all();
    }
};

} // namespace

std::uint32_t MsLeft(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? std::uint32_t(left.count()) : 0;
}

sys::Result ResolveIPv4By(const std::wstring& host, Deadline deadline, std::uint32_t& address,
                          Awaited& awaited) {
    if (sys::ReadDottedIPv4(host, address))
        return {};
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] { lookup->Run(host); }).detach();
    } catch (const std::system_error&) {
        return sys::LookUpIPv4(host, address); // no thread to be had: unbounded, but answered
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->ended.wait_until(lock, deadline, [&] { return lookup->done; })) {
        awaited = Awaited::NameServer;
        return err::tryAgain;
    }
    if (lookup->result)
        address = lookup->address;
    return lookup->result;
}

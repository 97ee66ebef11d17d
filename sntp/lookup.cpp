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
    std::vector<sys::IpAddress> addresses;

    void Run(const std::wstring& host) {
        std::vector<sys::IpAddress> found;
        const sys::Result r = sys::LookUpHost(host, found);
        const std::lock_guard lock(mutex);
        result = r;
        addresses = std::move(found);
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

bool ReadHostAddress(const std::wstring& host, sys::IpAddress& address) {
    if (host.size() > 2 && host.front() == L'[' && host.back() == L']')
        return sys::ReadIPv6(std::wstring_view(host).substr(1, host.size() - 2), address);
    return sys::ReadIPv6(host, address) || sys::ReadDottedIPv4(host, address);
}

sys::Result LookUpAddresses(const std::wstring& host, std::vector<sys::IpAddress>& addresses) {
    addresses.clear();
    sys::IpAddress typed;
    if (ReadHostAddress(host, typed)) {
        addresses.push_back(typed);
        return {};
    }
    if (host.find(L':') != std::wstring::npos)
        return err::hostNotFound;
    return sys::LookUpHost(host, addresses);
}

sys::Result ResolveBy(const std::wstring& host, Deadline deadline,
                      std::vector<sys::IpAddress>& addresses, Awaited& awaited) {
    sys::IpAddress typed;
    if (ReadHostAddress(host, typed) || host.find(L':') != std::wstring::npos)
        return LookUpAddresses(host, addresses);
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] { lookup->Run(host); }).detach();
    } catch (const std::system_error&) {
        return sys::LookUpHost(host, addresses); // no thread to be had: unbounded, but answered
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->ended.wait_until(lock, deadline, [&] { return lookup->done; })) {
        awaited = Awaited::NameServer;
        return err::tryAgain;
    }
    if (lookup->result)
        addresses = lookup->addresses;
    return lookup->result;
}

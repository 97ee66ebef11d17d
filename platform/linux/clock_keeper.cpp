#include "clock_keeper.h"

#include "platform/calendar.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/socket.h>

namespace {

std::atomic<int> keeperSocket{-1};
// One request at a time on the one socket.
std::mutex asking;

// Sends or receives one whole record, through interrupting signals.
template <typename Call> ssize_t Retried(Call call) {
    ssize_t n;
    while ((n = call()) < 0 && errno == EINTR) {
    }
    return n;
}

} // namespace

void SetKeeperSocket(int socket) {
    keeperSocket = socket;
}

int KeeperSocket() {
    return keeperSocket;
}

sys::Result AskKeeper(int socket, const sys::SystemTime& utc) {
    const std::lock_guard lock(asking);
    sys::Error answer = err::privilegeNotHeld; // a keeper that has gone sets nothing
    if (Retried([&] { return ::send(socket, &utc, sizeof utc, MSG_NOSIGNAL); }) !=
            ssize_t(sizeof utc) ||
        Retried([&] { return ::recv(socket, &answer, sizeof answer, 0); }) !=
            ssize_t(sizeof answer))
        return err::privilegeNotHeld;
    return answer;
}

void ServeClockRequests(int socket,
                        const std::function<sys::Result(const sys::SystemTime&)>& setClock) {
    for (;;) {
        // One byte more than a request, so that a longer one shows as longer.
        unsigned char request[sizeof(sys::SystemTime) + 1];
        const ssize_t n = Retried([&] { return ::recv(socket, request, sizeof request, 0); });
        if (n <= 0)
            return; // the partner has ended
        sys::SystemTime utc{};
        sys::Error answer = err::invalidParameter;
        if (std::size_t(n) == sizeof utc) {
            std::memcpy(&utc, request, sizeof utc);
            if (sys::IsValidSystemTime(utc))
                answer = setClock(utc).error();
        }
        if (Retried([&] { return ::send(socket, &answer, sizeof answer, MSG_NOSIGNAL); }) < 0)
            return;
    }
}

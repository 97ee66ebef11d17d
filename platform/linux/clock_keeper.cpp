#include "clock_keeper.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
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

bool Answer(int socket, sys::Error answer) {
    return Retried([&] { return ::send(socket, &answer, sizeof answer, MSG_NOSIGNAL); }) ==
           ssize_t(sizeof answer);
}

// A record of no bytes reads as the end does: the end has hung up as well.
bool PartnerGone(int socket) {
    pollfd end{socket, POLLRDHUP, 0};
    return Retried([&] { return ssize_t(::poll(&end, 1, 0)); }) != 0 &&
           (end.revents & (POLLHUP | POLLRDHUP)) != 0;
}

} // namespace

void SetKeeperSocket(int socket) {
    keeperSocket = socket;
}

int KeeperSocket() {
    return keeperSocket;
}

bool AskKeeper(int socket, double offset, sys::Error& answer) {
    const std::lock_guard lock(asking);
    sys::Error answered = err::privilegeNotHeld;
    if (Retried([&] { return ::send(socket, &offset, sizeof offset, MSG_NOSIGNAL); }) !=
            ssize_t(sizeof offset) ||
        Retried([&] { return ::recv(socket, &answered, sizeof answered, 0); }) !=
            ssize_t(sizeof answered))
        return false;
    answer = answered;
    return true;
}

void ServeClockRequests(int socket, sys::MoveBy move) {
    for (;;) {
        // One byte more than a request, so that a longer one shows as longer.
        unsigned char request[sizeof(double) + 1];
        const ssize_t n = Retried([&] { return ::recv(socket, request, sizeof request, 0); });
        if (n < 0 || (n == 0 && PartnerGone(socket)))
            return;
        sys::Error answer = err::invalidParameter;
        if (std::size_t(n) == sizeof(double)) {
            double offset = 0;
            std::memcpy(&offset, request, sizeof offset);
            answer = move(offset).error();
        }
        if (!Answer(socket, answer))
            return;
    }
}

bool SayReady(int socket) {
    return Answer(socket, err::none);
}

bool AwaitReady(int socket, int timeLimitMs) {
    pollfd end{socket, POLLIN, 0};
    sys::Error ready = err::invalidData;
    return Retried([&] { return ssize_t(::poll(&end, 1, timeLimitMs)); }) == 1 &&
           Retried([&] { return ::recv(socket, &ready, sizeof ready, MSG_DONTWAIT); }) ==
               ssize_t(sizeof ready) &&
           ready == err::none;
}

#include "platform/system.h"
#include "winsock_socket.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace sys {
namespace {

// The time to the deadline for select, rounded up to its microsecond; none once it has passed,
// so that a socket already ready still counts.
timeval TimeLeft(Deadline deadline) {
    using std::chrono::microseconds;
    const auto left = std::chrono::ceil<microseconds>(deadline - std::chrono::steady_clock::now());
    const long long us = std::clamp<long long>(left.count(), 0, LONG_MAX * 1000000LL);
    timeval limit{};
    limit.tv_sec = long(us / 1000000);
    limit.tv_usec = long(us % 1000000);
    return limit;
}

} // namespace

Result Send(Socket socket, std::span<const std::uint8_t> bytes) {
    // A datagram goes in one call; a stream may take the bytes in parts.
    while (!bytes.empty()) {
        const int part = int(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int sent =
            ::send(Native(socket), reinterpret_cast<const char*>(bytes.data()), part, 0);
        if (sent == SOCKET_ERROR)
            return LastSocketError();
        bytes = bytes.subspan(std::size_t(sent));
    }
    return {};
}

Result Receive(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received) {
    received = 0;
    const int length = int(std::min<std::size_t>(buffer.size(), INT_MAX));
    const int taken = ::recv(Native(socket), reinterpret_cast<char*>(buffer.data()), length, 0);
    if (taken != SOCKET_ERROR) {
        received = std::size_t(taken);
        return {};
    }
    const Error error = LastSocketError();
    if (error != err::messageSize)
        return error;
    // A longer datagram: the buffer holds its first bytes, and the rest is dropped.
    received = std::size_t(length);
    return {};
}

bool WaitReady(Socket socket, bool write, Deadline deadline) {
    const SOCKET s = Native(socket);
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    // A connection that failed shows among the exceptions, not as writable.
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit = TimeLeft(deadline);
    return ::select(0, write ? nullptr : &ready, write ? &ready : nullptr,
                    write ? &failed : nullptr, &limit) > 0;
}

} // namespace sys

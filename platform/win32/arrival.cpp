#include "platform/system.h"
#include "winsock_socket.h"

#include <algorithm>
#include <climits>

namespace sys {

Result ReceiveWithArrival(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received,
                          Ticks& arrival) {
    received = 0;
    // Windows keeps no receive time for a datagram: the clock is read once the socket is
    // readable, right before the datagram is taken.
    arrival = ReadClock();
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

} // namespace sys

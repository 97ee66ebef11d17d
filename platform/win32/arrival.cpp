#include "platform/system.h"

namespace sys {

// Windows keeps no receive time for a datagram: the clock is read once the socket is readable,
// right before the datagram is taken.
Result ReceiveWithArrival(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received,
                          Ticks& arrival) {
    arrival = ReadClock();
    return Receive(socket, buffer, received);
}

} // namespace sys

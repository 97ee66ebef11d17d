#include "platform/calendar.h"
#include "socket_error.h"

#include <cstring>
#include <ctime>
#include <sys/socket.h>

namespace sys {

// The kernel's note of the datagram's arrival (SO_TIMESTAMPNS, asked for when the socket was
// made), which leaves out the time the program took to be scheduled after it; the clock read
// now where there is none.
Result ReceiveWithArrival(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received,
                          Ticks& arrival) {
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(int(socket), &message, 0);
    if (n < 0)
        return LastDatagramError();
    // A longer datagram has filled the buffer; its first bytes are what is read of it.
    received = (message.msg_flags & MSG_TRUNC) != 0 ? buffer.size() : std::size_t(n);

    timespec stamp{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len >= CMSG_LEN(sizeof stamp))
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    }
    if (stamp.tv_sec == 0 && stamp.tv_nsec == 0)
        ::clock_gettime(CLOCK_REALTIME, &stamp);
    arrival = TicksFromUnix(stamp.tv_sec, stamp.tv_nsec);
    return {};
}

} // namespace sys

#include "platform/system_calls.h"
#include "platform/system_time_range.h"
#include "socket_library.h"

#include <cstring>
#include <ctime>

namespace sys {

// The kernel's note of the datagram's arrival (SO_TIMESTAMPNS, set when the socket was made),
// which leaves out the time the program took to be scheduled after it; the clock read now
// where there is none.
int RecvWithArrival(winsock::SOCKET s, char* buffer, int length, FILETIME* arrival) {
    iovec part{buffer, static_cast<size_t>(length)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const int received = winsock::ReceiveMessage(s, message, 0);

    timespec stamp{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len >= CMSG_LEN(sizeof stamp))
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    }
    if (stamp.tv_sec == 0 && stamp.tv_nsec == 0)
        ::clock_gettime(CLOCK_REALTIME, &stamp);
    *arrival = FileTimeFromClock(stamp);
    return received;
}

} // namespace sys

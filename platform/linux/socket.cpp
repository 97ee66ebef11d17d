/*
 * Gives callers Winsock-style socket calls on top of Linux's own. Each wrapper makes the system
 * call and, on failure, stores a Windows error number as the last error and returns SOCKET_ERROR,
 * or nullptr from gethostbyname. New sockets are refused until the library is marked as started;
 * the other calls do not check this. select turns its sets into one array for poll and then reads
 * the outcome back in the same order.
 */
#include "platform.h"
#include "socket_library.h"
#include "wsa_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winsock {
namespace {

// Atomic, since one thread may start the library while another opens a socket.
std::atomic<bool> started{false};

// SOCKET_ERROR and INVALID_SOCKET are both -1, so socket can return this result too.
int Fail(DWORD error) {
    SetLastError(error);
    return SOCKET_ERROR;
}

// Must come straight after the failed call, before anything else can change errno.
int FailWithErrno() {
    return Fail(WsaErrorFromErrno(errno));
}

// A datagram socket learns of a closed port on the peer from ICMP; the platform reports that
// as a reset connection, not as a refused one.
int FailDatagramWithErrno() {
    return Fail(errno == ECONNREFUSED ? WSAECONNRESET : WsaErrorFromErrno(errno));
}

// No timeout becomes -1, poll's endless wait; a negative time becomes 0 so that it is not taken
// for one. 2 s and 500000 µs give 2500; 30 days, 2592000000 ms, exceed an int and are cut to
// 0x7FFFFFFF.
int ToPollMs(const timeval* timeout) {
    if (timeout == nullptr)
        return -1;
    long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms < 0 ? 0 : ms);
}

} // namespace

void SetSocketLibraryStarted(bool isStarted) {
    started = isStarted;
}

SOCKET socket(int family, int type, int protocol) {
    if (!started)
        return Fail(WSANOTINITIALISED);
    int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s < 0)
        return FailWithErrno();
    // The kernel notes each datagram's arrival, for RecvWithArrival; without it that reads the
    // clock instead.
    const int on = 1;
    if (type == SOCK_DGRAM)
        ::setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return s;
}

int connect(SOCKET s, const sockaddr* address, socklen_t length) {
    if (::connect(s, address, length) == 0)
        return 0;
    // As Windows says it of a connect that goes on without waiting.
    return errno == EINPROGRESS ? Fail(WSAEWOULDBLOCK) : FailWithErrno();
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    // Without MSG_NOSIGNAL, writing to a stream whose peer has closed would raise SIGPIPE, which
    // by default ends the process.
    ssize_t sent = ::send(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    return sent < 0 ? FailDatagramWithErrno() : static_cast<int>(sent);
}

int ReceiveMessage(SOCKET s, msghdr& message, int flags) {
    ssize_t received = ::recvmsg(s, &message, flags);
    if (received < 0)
        return FailDatagramWithErrno();
    // The buffer is already filled and the rest of the datagram lost: 600 bytes sent to a buffer
    // of 512 leave the first 512 there, though the call fails.
    if (message.msg_flags & MSG_TRUNC)
        return Fail(WSAEMSGSIZE);
    return static_cast<int>(received);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    iovec part{buffer, static_cast<size_t>(length)};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    return ReceiveMessage(s, message, flags);
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
    if (command != FIONBIO || argument == nullptr)
        return Fail(WSAEINVAL);
    // The present flags are read first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0 || ::fcntl(s, F_SETFL, *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0)
        return FailWithErrno();
    return 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, socklen_t* length) {
    if (::getsockopt(s, level, name, value, length) != 0)
        return FailWithErrno();
    // The pending error is itself an errno, so it is translated in place: ECONNREFUSED reads as
    // 10061. 0 means no error and bypasses the table. memcpy is used because a char buffer need
    // not be aligned for an int.
    if (level == SOL_SOCKET && name == SO_ERROR && *length == sizeof(int)) {
        int error = 0;
        std::memcpy(&error, value, sizeof error);
        const int wsa = error == 0 ? 0 : int(WsaErrorFromErrno(error));
        std::memcpy(value, &wsa, sizeof wsa);
    }
    return 0;
}

int setsockopt(SOCKET s, int level, int name, const char* value, socklen_t length) {
    return ::setsockopt(s, level, name, value, length) == 0 ? 0 : FailWithErrno();
}

int closesocket(SOCKET s) {
    return ::close(s) == 0 ? 0 : FailWithErrno();
}

// A socket already in the set, or one beyond the 64th, is left out silently. This limit also keeps
// select's poll array from overflowing.
void FdSet(SOCKET s, fd_set* set) {
    if (!FdIsSet(s, set) && set->fd_count < fdSetCapacity)
        set->fd_array[set->fd_count++] = s;
}

bool FdIsSet(SOCKET s, const fd_set* set) {
    for (UINT i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return true;
    return false;
}

namespace {

// Appends one entry per socket in set order, which KeepReady relies on; a null set adds none.
void AddToPoll(fd_set* set, short events, pollfd* fds, nfds_t& count) {
    for (UINT i = 0; set != nullptr && i < set->fd_count; ++i)
        fds[count++] = pollfd{set->fd_array[i], events, 0};
}

// Keeps in the set only the sockets whose poll entries show one of the events.
void KeepReady(fd_set* set, short events, const pollfd* fds, nfds_t& next, int& ready) {
    if (set == nullptr)
        return;
    UINT kept = 0;
    // Compacts in place: kept never passes i, so no unread socket is overwritten. {5, 7, 9} with 5
    // and 9 ready becomes {5, 9}.
    for (UINT i = 0; i < set->fd_count; ++i, ++next)
        if (fds[next].revents & events)
            set->fd_array[kept++] = set->fd_array[i];
    set->fd_count = kept;
    ready += static_cast<int>(kept);
}

} // namespace

int select(int /*nfds*/, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, timeval* timeout) {
    // Room for three full sets, 192 entries; a socket in two sets takes two.
    pollfd fds[3 * fdSetCapacity];
    nfds_t count = 0;
    AddToPoll(readSet, POLLIN, fds, count);
    AddToPoll(writeSet, POLLOUT, fds, count);
    AddToPoll(exceptSet, POLLPRI, fds, count);

    using Clock = std::chrono::steady_clock;
    int waitMs = ToPollMs(timeout);
    auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    int result;
    while ((result = ::poll(fds, count, waitMs)) < 0 && errno == EINTR) {
        if (waitMs < 0)
            continue;
        // After a signal only the remaining time is waited. Rounding up keeps the wait from ending
        // early: 0.4 ms left becomes 1, not 0.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        waitMs = static_cast<int>(std::max<long long>(0, left.count()));
    }
    if (result < 0)
        return FailWithErrno();
    // Checked before any set is changed, so a failed call leaves all three as they were given.
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].revents & POLLNVAL)
            return Fail(WSAENOTSOCK);

    // An error or hang-up makes a socket readable: the next recv reports it.
    nfds_t next = 0;
    int ready = 0;
    // The sets must follow the order in which they were added, as next runs on through the array.
    // After a timeout no entry has events, so each set given is emptied and 0 returned.
    KeepReady(readSet, POLLIN | POLLERR | POLLHUP, fds, next, ready);
    KeepReady(writeSet, POLLOUT | POLLERR, fds, next, ready);
    KeepReady(exceptSet, POLLPRI, fds, next, ready);
    return ready;
}

hostent* gethostbyname(const char* name) {
    // The entry points into its own struct, so the whole must outlive the call; list has a ninth
    // place for the closing null.
    struct Result {
        hostent entry;
        in_addr addresses[8];
        char* list[9];
        char* aliases[1];
        char name[256];
    };
    thread_local Result result;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type makes getaddrinfo list an address once, not once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(name, nullptr, &hints, &found);
    if (status != 0) {
        SetLastError(WsaErrorFromLookup(status, errno));
        return nullptr;
    }

    int count = 0;
    // Addresses past the eighth are dropped; the rest are copied because freeaddrinfo releases the
    // list.
    for (addrinfo* a = found; a != nullptr && count < 8; a = a->ai_next)
        result.addresses[count++] = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    for (int i = 0; i < count; ++i)
        result.list[i] = reinterpret_cast<char*>(&result.addresses[i]);
    result.list[count] = nullptr;
    result.aliases[0] = nullptr;
    std::strncpy(result.name, name, sizeof result.name - 1);
    // strncpy writes no terminator when the name fills the space, so a longer name is cut to 255
    // characters.
    result.name[sizeof result.name - 1] = '\0';
    result.entry = hostent{result.name, result.aliases, AF_INET, sizeof(in_addr), result.list};
    return &result.entry;
}

} // namespace winsock

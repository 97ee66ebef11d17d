#include "sntp/client.h"

#include "platform/system_calls.h"
#include "sntp/packet.h"
#include "sntp/socket.h"
#include "sntp/transmit_cookie.h"

namespace {

// Closes the socket without disturbing the error that ended the query.
BOOL Fail(CSNTPSocket& socket) {
    const DWORD error = GetLastError();
    socket.Close();
    SetLastError(error);
    return FALSE;
}

BOOL FailWith(CSNTPSocket& socket, DWORD error) {
    socket.Close();
    SetLastError(error);
    return FALSE;
}

bool WaitReadable(const CSNTPSocket& socket, DWORD timeoutMs) {
    winsock::fd_set readable;
    winsock::FdZero(&readable);
    winsock::FdSet(socket.Handle(), &readable);
    timeval limit{};
    limit.tv_sec = static_cast<decltype(limit.tv_sec)>(timeoutMs / 1000);
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(timeoutMs % 1000 * 1000);
    return winsock::select(0, &readable, nullptr, nullptr, &limit) > 0;
}

} // namespace

void ComputeOffsetAndDelay(SNTPResponse& r) {
    const auto d = CSNTPTimestamp::Difference;
    r.roundTripDelay = d(r.destinationTime, r.originateTime) - d(r.transmitTime, r.receiveTime);
    r.localClockOffset =
        (d(r.transmitTime, r.destinationTime) + d(r.receiveTime, r.originateTime)) * 0.5;
}

BOOL CSNTPClient::QueryServer(const std::wstring& host, SNTPResponse& response) const {
    CSNTPSocket socket(winsock::socket(AF_INET, SOCK_DGRAM, 0));
    if (!socket.IsValid())
        return FALSE;
    if (!socket.Connect(host))
        return Fail(socket);

    CSNTPTimestamp cookie;
    if (!RandomTransmitCookie(cookie))
        return Fail(socket);
    const SNTPRequest request = BuildRequest(cookie);
    // T1 as close to the datagram's departure as the program can read it.
    const CSNTPTimestamp sent = CSNTPTimestamp::Now();
    if (winsock::send(socket.Handle(), reinterpret_cast<const char*>(request.data()),
                      int(request.size()), 0) == SOCKET_ERROR)
        return Fail(socket);

    if (!WaitReadable(socket, m_timeoutMs))
        return FailWith(socket, WSAETIMEDOUT);

    SNTPReplyBuffer reply{};
    FILETIME arrival{};
    int received = sys::RecvWithArrival(socket.Handle(), reinterpret_cast<char*>(reply.data()),
                                        int(reply.size()), &arrival);
    if (received == 0)
        return Fail(socket);
    if (received == SOCKET_ERROR) {
        if (GetLastError() != WSAEMSGSIZE)
            return Fail(socket);
        received = int(reply.size()); // a longer datagram: its first bytes are here
    }
    if (!IsValidReply(reply, std::size_t(received), cookie))
        return FailWith(socket, replyRefusedError);

    response.leapIndicator = LeapIndicator(reply);
    response.stratum = Stratum(reply);
    response.originateTime = sent;
    response.destinationTime = CSNTPTimestamp::FromFileTime(arrival);
    response.receiveTime = TimestampAt(reply, receiveOffset);
    response.transmitTime = TimestampAt(reply, transmitOffset);
    response.serverAddress = socket.PeerAddress();
    ComputeOffsetAndDelay(response);
    socket.Close();
    return TRUE;
}

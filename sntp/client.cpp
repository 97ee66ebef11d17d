#include "sntp/client.h"

#include "sntp/lookup.h"
#include "sntp/packet.h"
#include "sntp/socket.h"
#include "sntp/transmit_cookie.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace {

// An NTS datagram is far longer than a plain one: cookies of a few hundred bytes, and the
// encrypted new cookies in the reply.
constexpr std::size_t ntsReplyBufferSize = 4096;

// Turns the plain header into an authenticated NTPv4 request: version 4, then the fields with a
// fresh identifier and nonce; fails with the random source's error, or err::invalidData.
sys::Result AddNtsFields(const NtsQuery& nts, std::vector<std::uint8_t>& request,
                         std::array<std::uint8_t, ntsUniqueIdSize>& uniqueId) {
    request[0] = 0x23; // leap 0, version 4, mode 3
    std::array<std::uint8_t, ntsNonceSize> nonce{};
    if (const sys::Result filled = sys::FillRandom(uniqueId.data(), uniqueId.size()); !filled)
        return filled;
    if (const sys::Result filled = sys::FillRandom(nonce.data(), nonce.size()); !filled)
        return filled;
    if (!AppendNtsFields(request, uniqueId, nts.cookie, nonce, nts.seal))
        return err::invalidData;
    return {};
}

} // namespace

void ComputeOffsetAndDelay(SNTPResponse& r) {
    const auto d = CSNTPTimestamp::Difference;
    r.roundTripDelay = d(r.destinationTime, r.originateTime) - d(r.transmitTime, r.receiveTime);
    r.localClockOffset =
        (d(r.transmitTime, r.destinationTime) + d(r.receiveTime, r.originateTime)) * 0.5;
}

namespace {

// Whether a failed exchange never reached a server: nothing answered, or the port was closed.
bool NotReached(const sys::Result& result) {
    const sys::Error e = result.error();
    return e == err::timedOut || e == err::connectionReset || e == err::connectionRefused ||
           e == err::networkUnreachable || e == err::hostUnreachable;
}

} // namespace

sys::Result CSNTPClient::QueryServer(const std::wstring& host, SNTPResponse& response) const {
    CSNTPSocket socket;
    if (const sys::Result connected = socket.Connect(host); !connected)
        return connected;
    return Reached(socket, Exchange(socket, nullptr, response));
}

sys::Result CSNTPClient::Reached(const CSNTPSocket& socket, const sys::Result& exchanged) {
    // A host reached at no address is the first address's failure, whatever a later one said.
    return !exchanged && !socket.FirstFailure() && NotReached(exchanged) ? socket.FirstFailure()
                                                                         : exchanged;
}

sys::Result CSNTPClient::QueryAddresses(const std::vector<sys::IpAddress>& addresses,
                                        SNTPResponse& response) const {
    CSNTPSocket socket;
    if (const sys::Result connected = socket.ConnectTo(addresses, sntpPort); !connected)
        return connected;
    return Reached(socket, Exchange(socket, nullptr, response));
}

sys::Result CSNTPClient::QueryServerNts(const NtsQuery& nts, SNTPResponse& response,
                                        NtsCookies* newCookies) const {
    CSNTPSocket socket;
    if (const sys::Result connected = socket.ConnectTo({nts.address}, nts.port); !connected)
        return connected;
    return Exchange(socket, &nts, response, newCookies);
}

sys::Result CSNTPClient::Exchange(CSNTPSocket& socket, const NtsQuery* nts, SNTPResponse& response,
                                  NtsCookies* newCookies) const {
    response.kiss = KissCode::none;
    CSNTPTimestamp cookie;
    if (const sys::Result made = RandomTransmitCookie(cookie); !made)
        return made;
    const SNTPRequest header = BuildRequest(cookie);
    std::vector<std::uint8_t> request(header.begin(), header.end());
    std::array<std::uint8_t, ntsUniqueIdSize> uniqueId{};
    if (nts != nullptr) {
        if (const sys::Result added = AddNtsFields(*nts, request, uniqueId); !added)
            return added;
    }
    // T1 as close to the datagram's departure as the program can read it.
    const CSNTPTimestamp sent = CSNTPTimestamp::Now();
    if (const sys::Result out = sys::Send(socket.Handle(), request); !out)
        return out;
    const Deadline deadline = DeadlineIn(m_timeoutMs);

    // A plain reply is read to its key and digest; an NTS one whole.
    std::vector<std::uint8_t> reply(nts == nullptr ? sntpReplyBufferSize : ntsReplyBufferSize);
    sys::Ticks arrival = 0;
    bool passedOver = false; // a datagram that did not count came first
    for (;;) {
        // Past the deadline a flood of datagrams must not keep the wait going.
        if ((passedOver && MsLeft(deadline) == 0) ||
            !sys::WaitReady(socket.Handle(), false, deadline))
            return passedOver ? replyRefusedError : err::timedOut;
        std::fill(reply.begin(), reply.end(), std::uint8_t(0));
        std::size_t received = 0;
        if (const sys::Result got =
                sys::ReceiveWithArrival(socket.Handle(), reply, received, arrival);
            !got)
            return got;
        if (received > 0 && IsValidReply(reply, received, cookie) &&
            (nts == nullptr ||
             NtsReplyAuthentic(std::span(reply).first(received), uniqueId, nts->open, newCookies)))
            break;
        // Without NTS the first datagram decides, as it always has. With NTS a kiss is passed
        // over as any datagram that does not count: unauthenticated, it is anyone's to forge.
        if (nts == nullptr) {
            response.kiss = KissOf(reply, received, cookie);
            return replyRefusedError;
        }
        passedOver = true;
    }

    response.leapIndicator = LeapIndicator(reply);
    response.stratum = Stratum(reply);
    response.originateTime = sent;
    response.destinationTime = CSNTPTimestamp::FromTicks(arrival);
    response.receiveTime = TimestampAt(reply, receiveOffset);
    response.transmitTime = TimestampAt(reply, transmitOffset);
    response.serverAddress = socket.PeerAddress();
    ComputeOffsetAndDelay(response);
    // The server's time between request and reply (T3 - T2) lies within the round trip that
    // holds it (T4 - T1): a reply that says otherwise has a timestamp wrong, and its delay would
    // be negative.
    if (response.roundTripDelay < 0)
        return replyRefusedError;
    return {};
}

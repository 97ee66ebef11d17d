// One SNTP exchange with a server: a single request, one reply awaited for a bounded time,
// the reply refused unless it is a valid answer to that request.
#pragma once

#include "sntp/nts_fields.h"
#include "sntp/packet.h"
#include "sntp/socket.h"
#include "sntp/timestamp.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct SNTPResponse {
    int leapIndicator;
    int stratum;
    CSNTPTimestamp originateTime;   // T1: our request's departure, by our clock
    CSNTPTimestamp receiveTime;     // T2: the request's arrival at the server
    CSNTPTimestamp transmitTime;    // T3: the reply's departure from the server
    CSNTPTimestamp destinationTime; // T4: the reply's arrival here, by our clock
    double roundTripDelay;          // seconds
    double localClockOffset;        // seconds to add to the local clock
    sys::IpAddress serverAddress;   // the address asked
    // Set when the exchange was refused for a Kiss-o'-Death that answered the request; the
    // result is replyRefusedError all the same.
    KissCode kiss = KissCode::none;
};

// Round-trip delay and local clock offset from the four timestamps.
void ComputeOffsetAndDelay(SNTPResponse& response);

// The error for a reply that is not a valid answer to the request, or whose server time
// (T3 - T2) exceeds the round trip that holds it (T4 - T1): no delay taken is ever negative.
inline constexpr sys::Error replyRefusedError = err::invalidData;

// What an exchange authenticated by NTS needs from its key exchange: the address of the NTP
// server it named (its own, where it named none) and the port, one of its cookies, and the AEAD
// under its two keys.
struct NtsQuery {
    sys::IpAddress address;
    unsigned short port = sntpPort;
    SecretBytes cookie;
    NtsSeal seal; // client to server
    NtsOpen open; // server to client
    // Where the key exchange left the certificate's dates open: its judgement at a given time
    // (seconds since 1970), and whether it failed at the clock's time on its dates alone.
    std::function<sys::Error(std::time_t)> judgeAt;
    bool datesFailed = false;
    sys::IpAddress keAddress; // where its key exchange was made (none: unknown)
};

class CSNTPClient {
public:
    CSNTPClient() = default;

    // Done with the record filled, or the reason it failed; a refusal for a Kiss-o'-Death says its
    // code in response.kiss.
    sys::Result QueryServer(const std::wstring& host, SNTPResponse& response) const;
    // The same with the host's addresses already found (no lookup), tried in order as
    // CSNTPSocket::ConnectTo tries them.
    sys::Result QueryAddresses(const std::vector<sys::IpAddress>& addresses,
                               SNTPResponse& response) const;
    // The same as an NTPv4 exchange authenticated by NTS, with the address the key exchange
    // gave (no lookup): the request carries a Unique Identifier, the cookie and an
    // Authenticator; a reply counts only if it passes every check above and carries the same
    // identifier and an Authenticator that opens under the server's key. Anyone can send a
    // datagram from the server's address, so one that does not count is passed over and the
    // wait goes on: when the time is up, the error is replyRefusedError if any came, else
    // err::timedOut. newCookies, if given, receives the new cookies the reply carried.
    sys::Result QueryServerNts(const NtsQuery& nts, SNTPResponse& response,
                               NtsCookies* newCookies = nullptr) const;

    std::uint32_t m_timeoutMs = 5000;

private:
    static sys::Result Reached(const CSNTPSocket& socket, const sys::Result& exchanged);
    sys::Result Exchange(CSNTPSocket& socket, const NtsQuery* nts, SNTPResponse& response,
                         NtsCookies* newCookies = nullptr) const;
};

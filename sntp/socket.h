// A socket owned for the length of one query or key exchange.
#pragma once

#include "platform/system.h"
#include "sntp/lookup.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr unsigned short sntpPort = 123;

class CSNTPSocket {
public:
    CSNTPSocket() = default;
    ~CSNTPSocket() { Close(); }
    CSNTPSocket(const CSNTPSocket&) = delete;
    CSNTPSocket& operator=(const CSNTPSocket&) = delete;

    sys::Socket Handle() const { return m_handle; }
    // The address connected to.
    const sys::IpAddress& PeerAddress() const { return m_peerAddress; }
    // Where the socket went to a later address because the first had no route: the first
    // address's failure, which stands for the host's when the later one is not reached either.
    const sys::Result& FirstFailure() const { return m_firstFailure; }

    // Resolves the host (a name, or an IPv4 or IPv6 address) and connects a UDP socket to its
    // port (123 for SNTP).
    sys::Result Connect(const std::wstring& host, unsigned short port = sntpPort);
    // The same with the addresses already found, in order (no lookup): the next is tried only
    // where the system has no route to one, and a failure is the first address's.
    sys::Result ConnectTo(const std::vector<sys::IpAddress>& addresses, unsigned short port);
    // A TCP connection to the first of the addresses the system can route to, made by the
    // deadline.
    sys::Result ConnectTcp(const std::vector<sys::IpAddress>& addresses, unsigned short port,
                           sys::Deadline deadline);
    void Close();

private:
    sys::Socket m_handle = sys::noSocket;
    sys::IpAddress m_peerAddress;
    sys::Result m_firstFailure;
};

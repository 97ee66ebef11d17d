// A socket owned for the length of one query or key exchange.
#pragma once

#include "platform/system.h"
#include "sntp/lookup.h"

#include <cstdint>
#include <string>

inline constexpr unsigned short sntpPort = 123;

class CSNTPSocket {
public:
    CSNTPSocket() = default;
    ~CSNTPSocket() { Close(); }
    CSNTPSocket(const CSNTPSocket&) = delete;
    CSNTPSocket& operator=(const CSNTPSocket&) = delete;

    sys::Socket Handle() const { return m_handle; }
    // The IPv4 address connected to, in network order.
    std::uint32_t PeerAddress() const { return m_peerAddress; }

    // Resolves the host (a name or a dotted IPv4 address) and connects a UDP socket to its port
    // (123 for SNTP).
    sys::Result Connect(const std::wstring& host, unsigned short port = sntpPort);
    // The same with the address already found (network order): no lookup.
    sys::Result ConnectTo(std::uint32_t address, unsigned short port);
    // A TCP connection to the address, made by the deadline.
    sys::Result ConnectTcp(std::uint32_t address, unsigned short port, sys::Deadline deadline);
    void Close();

private:
    sys::Socket m_handle = sys::noSocket;
    std::uint32_t m_peerAddress = 0;
};

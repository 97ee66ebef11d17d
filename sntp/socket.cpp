#include "sntp/socket.h"

namespace {

// Whether reaching the address failed at once for want of a route, as every IPv4 address does
// on a network of IPv6 alone: the host's next address may still be reached.
bool NoRoute(const sys::Result& result) {
    return result.error() == err::networkUnreachable || result.error() == err::hostUnreachable;
}

// Opens by open (address, socket) the first address it can, in order; the first failure stands
// where none opens.
template <typename Open>
sys::Result OpenFirst(const std::vector<sys::IpAddress>& addresses, sys::IpAddress& opened,
                      sys::Result& firstFailure, Open open) {
    sys::Result first = err::hostNotFound;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const sys::Result result = open(addresses[i]);
        if (result) {
            opened = addresses[i];
            if (i > 0)
                firstFailure = first;
            return result;
        }
        if (i == 0)
            first = result;
        if (!NoRoute(result))
            break;
    }
    return first;
}

} // namespace

sys::Result CSNTPSocket::Connect(const std::wstring& host, unsigned short port) {
    std::vector<sys::IpAddress> addresses;
    if (const sys::Result found = LookUpAddresses(host, addresses); !found)
        return found;
    return ConnectTo(addresses, port);
}

sys::Result CSNTPSocket::ConnectTo(const std::vector<sys::IpAddress>& addresses,
                                   unsigned short port) {
    Close();
    m_peerAddress = {};
    m_firstFailure = {};
    return OpenFirst(addresses, m_peerAddress, m_firstFailure, [&](const sys::IpAddress& address) {
        return sys::OpenUdp(address, port, m_handle);
    });
}

sys::Result CSNTPSocket::ConnectTcp(const std::vector<sys::IpAddress>& addresses,
                                    unsigned short port, sys::Deadline deadline) {
    Close();
    m_peerAddress = {};
    m_firstFailure = {};
    return OpenFirst(addresses, m_peerAddress, m_firstFailure, [&](const sys::IpAddress& address) {
        return sys::ConnectTcp(address, port, deadline, m_handle);
    });
}

void CSNTPSocket::Close() {
    sys::CloseSocket(m_handle);
    m_handle = sys::noSocket;
}

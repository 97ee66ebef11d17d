#include "sntp/socket.h"

sys::Result CSNTPSocket::Connect(const std::wstring& host, unsigned short port) {
    std::uint32_t address = 0;
    if (const sys::Result found = sys::LookUpIPv4(host, address); !found)
        return found;
    return ConnectTo(address, port);
}

sys::Result CSNTPSocket::ConnectTo(std::uint32_t address, unsigned short port) {
    Close();
    m_peerAddress = address;
    return sys::OpenUdp(address, port, m_handle);
}

sys::Result CSNTPSocket::ConnectTcp(std::uint32_t address, unsigned short port,
                                    sys::Deadline deadline) {
    Close();
    m_peerAddress = address;
    return sys::ConnectTcp(address, port, deadline, m_handle);
}

void CSNTPSocket::Close() {
    sys::CloseSocket(m_handle);
    m_handle = sys::noSocket;
}

#include "sntp/socket.h"

#include <cstdlib>
#include <cstring>
#include <vector>

BOOL CSNTPSocket::Connect(const std::wstring& host) {
    // Room for the locale's longest encoding of every character (UTF-8 takes up to four bytes,
    // not the two of a double-byte code page), and the terminating null.
    const int wideLength = static_cast<int>(host.size());
    std::vector<char> name(MB_CUR_MAX * host.size() + 2, '\0');
    if (WideCharToMultiByte(CP_THREAD_ACP, 0, host.c_str(), wideLength, name.data(),
                            static_cast<int>(name.size()) - 1, nullptr, nullptr) == 0)
        return FALSE;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(sntpPort);
    address.sin_addr.s_addr = ::inet_addr(name.data());
    if (address.sin_addr.s_addr == INADDR_NONE) {
        const hostent* entry = winsock::gethostbyname(name.data());
        if (entry == nullptr)
            return FALSE;
        std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);
    }
    return winsock::connect(m_handle, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0;
}

void CSNTPSocket::Close() {
    if (IsValid()) {
        winsock::closesocket(m_handle);
        m_handle = winsock::INVALID_SOCKET;
    }
}

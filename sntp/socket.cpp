#include "sntp/socket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The name in the thread's code page. Nothing may stand in for a character the code page
// lacks: a best-fit look-alike or a default character could name another host.
bool ToThreadCodePage(const std::wstring& host, std::vector<char>& name) {
    // Room for the longest encoding of each UTF-16 unit (three bytes in a UTF-8 code page,
    // up to the locale's longest here), and the terminating null.
    name.assign(std::max<std::size_t>(MB_CUR_MAX, 3) * host.size() + 2, '\0');
    const int wideLength = static_cast<int>(host.size());
    const int room = static_cast<int>(name.size()) - 1;
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, host.c_str(), wideLength,
                                     name.data(), room, nullptr, &usedDefault);
    const DWORD error = GetLastError();
    if (length == 0 && (error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER)) {
        // A UTF-8 code page takes neither. It holds every character, but not an unpaired
        // surrogate, which it would replace with U+FFFD unless told to fail.
        length = WideCharToMultiByte(CP_THREAD_ACP, WC_ERR_INVALID_CHARS, host.c_str(), wideLength,
                                     name.data(), room, nullptr, nullptr);
    }
    if (length == 0)
        return false;
    if (usedDefault) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return true;
}

} // namespace

BOOL ResolveIPv4(const std::wstring& host, std::uint32_t& address) {
    std::vector<char> name;
    if (!ToThreadCodePage(host, name))
        return FALSE;
    address = ::inet_addr(name.data());
    if (address == INADDR_NONE) {
        const hostent* entry = winsock::gethostbyname(name.data());
        if (entry == nullptr)
            return FALSE;
        std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    }
    return TRUE;
}

BOOL CSNTPSocket::Connect(const std::wstring& host, unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!ResolveIPv4(host, m_peerAddress))
        return FALSE;
    address.sin_addr.s_addr = m_peerAddress;
    return winsock::connect(m_handle, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0;
}

void CSNTPSocket::Close() {
    if (IsValid()) {
        winsock::closesocket(m_handle);
        m_handle = INVALID_SOCKET;
    }
}

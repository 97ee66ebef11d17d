#include "platform/system.h"
#include "winsock_socket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <ws2tcpip.h>

namespace sys {
namespace {

// A failure that left no number must still read as one: the address would be taken otherwise.
Error Failure(Error error, Error otherwise) {
    return error != err::none ? error : otherwise;
}

// The name in the thread's code page. Nothing may stand in for a character the code page
// lacks: a best-fit look-alike or a default character could name another host.
Result ToThreadCodePage(const std::wstring& host, std::vector<char>& name) {
    // Room for the longest encoding of each UTF-16 unit (three bytes in a UTF-8 code page, up
    // to the locale's longest here), and the terminating null.
    name.assign(std::max<std::size_t>(MB_CUR_MAX, 3) * host.size() + 2, '\0');
    const int wideLength = static_cast<int>(host.size());
    const int room = static_cast<int>(name.size()) - 1;
    BOOL usedDefault = FALSE;
    int length = ::WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, host.c_str(),
                                       wideLength, name.data(), room, nullptr, &usedDefault);
    const DWORD error = ::GetLastError();
    if (length == 0 && (error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER)) {
        // A UTF-8 code page takes neither. It holds every character, but not an unpaired
        // surrogate, which it would replace with U+FFFD unless told to fail.
        length = ::WideCharToMultiByte(CP_THREAD_ACP, WC_ERR_INVALID_CHARS, host.c_str(),
                                       wideLength, name.data(), room, nullptr, nullptr);
    }
    if (length == 0)
        return Failure(::GetLastError(), err::noUnicodeTranslation);
    if (usedDefault)
        return err::noUnicodeTranslation;
    return {};
}

} // namespace

bool ReadDottedIPv4(const std::wstring& host, IpAddress& address) {
    // A dotted address is ASCII: any other character (or a null, where inet_addr would stop)
    // makes it some other text.
    if (!std::all_of(host.begin(), host.end(), [](wchar_t c) { return c > 0 && c < 0x80; }))
        return false;
    const std::string text(host.begin(), host.end());
    const std::uint32_t read = ::inet_addr(text.c_str());
    if (read == INADDR_NONE)
        return false;
    address = IPv4Address(read);
    return true;
}

Result LookUpHost(const std::wstring& host, std::vector<IpAddress>& addresses) {
    addresses.clear();
    std::vector<char> name;
    if (const Result converted = ToThreadCodePage(host, name); !converted)
        return converted;
    if (const std::uint32_t dotted = ::inet_addr(name.data()); dotted != INADDR_NONE) {
        addresses.push_back(IPv4Address(dotted));
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int status = ::getaddrinfo(name.data(), nullptr, &hints, &found); status != 0)
        return Failure(Error(status), err::hostNotFound);
    std::vector<IpAddress> all;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET)
            all.push_back(
                IPv4Address(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
        else if (a->ai_family == AF_INET6)
            all.push_back(IPv6Address(reinterpret_cast<const std::uint8_t*>(
                &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr)));
    }
    ::freeaddrinfo(found);
    addresses = FirstOfEachFamily(all);
    return addresses.empty() ? Result(err::noData) : Result();
}

} // namespace sys

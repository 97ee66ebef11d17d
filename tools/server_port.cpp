#include "tools/server_port.h"

#include "platform/ip_address.h"

namespace {

// The port's digits: a number from 1 to 65535.
bool ReadPort(const std::wstring& digits, std::uint16_t& port) {
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const unsigned long number = std::stoul(digits);
    if (number == 0 || number > 65535)
        return false;
    port = std::uint16_t(number);
    return true;
}

// What an IPv6 address's text (no brackets) is: one, one with a zone index, or neither.
ServerPort IPv6Form(const std::wstring& text) {
    sys::IpAddress address;
    const std::size_t zone = text.find(L'%');
    if (zone != std::wstring::npos)
        return sys::ReadIPv6(text.substr(0, zone), address) ? ServerPort::ZoneIndex
                                                            : ServerPort::NotAnAddress;
    return sys::ReadIPv6(text, address) ? ServerPort::None : ServerPort::NotAnAddress;
}

ServerPort SplitBracketed(const std::wstring& server, std::wstring& host, std::uint16_t& port) {
    const std::size_t close = server.find(L']');
    if (close == std::wstring::npos)
        return ServerPort::NotAnAddress;
    const std::wstring inside = server.substr(1, close - 1);
    if (const ServerPort form = IPv6Form(inside); form != ServerPort::None)
        return form;
    const std::wstring after = server.substr(close + 1);
    if (after.empty()) {
        host = inside;
        return ServerPort::None;
    }
    if (after.front() != L':')
        return ServerPort::NotAnAddress;
    if (!ReadPort(after.substr(1), port))
        return ServerPort::NotANumber;
    host = inside;
    return ServerPort::Given;
}

} // namespace

ServerPort SplitServerPort(const std::wstring& server, std::wstring& host, std::uint16_t& port) {
    if (!server.empty() && server.front() == L'[')
        return SplitBracketed(server, host, port);
    const std::size_t colon = server.find(L':');
    if (colon == std::wstring::npos) {
        host = server;
        return ServerPort::None;
    }
    if (server.find(L':', colon + 1) != std::wstring::npos) {
        const ServerPort form = IPv6Form(server);
        if (form == ServerPort::None)
            host = server;
        return form;
    }
    std::uint16_t number = 0;
    if (!ReadPort(server.substr(colon + 1), number))
        return ServerPort::NotANumber;
    if (colon == 0)
        return ServerPort::NoHost;
    host = server.substr(0, colon);
    port = number;
    return ServerPort::Given;
}

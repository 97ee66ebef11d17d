// An IPv4 or IPv6 address, the same on every system, and its text forms: dotted for IPv4,
// RFC 5952's for IPv6 (RFC 4291's read).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

struct IpAddress {
    enum class Family : std::uint8_t { none, v4, v6 };
    Family family = Family::none;
    std::array<std::uint8_t, 16> bytes{}; // in network order; IPv4's are the first four

    bool operator==(const IpAddress&) const = default;
    explicit operator bool() const { return family != Family::none; }
};

// The address of four bytes in network order, as inet_addr gives them.
IpAddress IPv4Address(std::uint32_t networkOrder);
// The address of sixteen bytes in network order.
IpAddress IPv6Address(const std::uint8_t* bytes);
// An IPv4 address's four bytes in network order; 0 for any other.
std::uint32_t IPv4Bits(const IpAddress& address);

// Dotted, or RFC 5952's form (lower case, the longest run of two or more zero groups as "::",
// the first of runs alike, IPv4-mapped addresses ending dotted); empty for none.
std::string AddressText(const IpAddress& address);

// Of a resolver's answer, in its order, the first IPv4 address and then the first IPv6 one,
// where there is one.
std::vector<IpAddress> FirstOfEachFamily(const std::vector<IpAddress>& found);

// An IPv6 address in RFC 4291's text form, without brackets or a zone index. False for any
// other text.
bool ReadIPv6(std::wstring_view text, IpAddress& address);

} // namespace sys

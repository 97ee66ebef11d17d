/*
 * Turns addresses between raw bytes and text, with the bytes kept in network order throughout so
 * that no step depends on the host's byte order. For IPv6 text, the reader splits at the double
 * colon, gathers each side's groups as bytes and joins the two sides around zeros. The writer goes
 * the other way: it builds sixteen-bit groups, picks the zero run to shorten and prints the rest.
 * The functions share no state, so they may be called in any order.
 */
#include "platform/ip_address.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace sys {
namespace {

std::optional<unsigned> HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return unsigned(c - L'0');
    if (c >= L'a' && c <= L'f')
        return unsigned(c - L'a' + 10);
    if (c >= L'A' && c <= L'F')
        return unsigned(c - L'A' + 10);
    return std::nullopt;
}

// Four decimal numbers of 0 to 255, dotted, no leading zero: the tail RFC 4291 allows.
bool ReadDottedTail(std::wstring_view text, std::uint8_t* out) {
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != L'.')
                return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // Stopping at three digits keeps the value at 999 or less. A fourth digit stays in the
        // text and fails the next dot check or the final check for leftovers.
        while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9' && digits < 3)
            value = value * 10 + unsigned(text[digits++] - L'0');
        // The digits are not yet removed, so front is still the first one: "0" passes, "01" does
        // not.
        if (digits == 0 || value > 255 || (digits > 1 && text.front() == L'0'))
            return false;
        out[part] = std::uint8_t(value);
        text.remove_prefix(digits);
    }
    return text.empty();
}

// The groups of one side of "::" (or of an address without one), up to room of them, an
// IPv4 tail counting two where last is true.
bool ReadGroups(std::wstring_view text, bool last, std::vector<std::uint8_t>& out,
                std::size_t room) {
    // An empty side is right next to "::", as in "::1". A wholly empty address also passes here,
    // and ReadIPv6 then refuses it for not having 16 bytes.
    if (text.empty())
        return true;
    for (;;) {
        const std::size_t colon = text.find(L':');
        const std::wstring_view group = text.substr(0, colon);
        if (last && colon == std::wstring_view::npos && group.find(L'.') != group.npos) {
            std::uint8_t tail[4];
            // room counts groups and out holds bytes, hence the doubling.
            if (out.size() + 4 > room * 2 || !ReadDottedTail(group, tail))
                return false;
            out.insert(out.end(), tail, tail + 4);
            return true;
        }
        // The empty group refuses a stray colon: "1:" leaves nothing after its colon, and the next
        // turn finds that.
        if (group.empty() || group.size() > 4 || out.size() + 2 > room * 2)
            return false;
        unsigned value = 0;
        for (const wchar_t c : group) {
            const std::optional<unsigned> digit = HexDigit(c);
            if (!digit)
                return false;
            value = value * 16 + *digit;
        }
        out.push_back(std::uint8_t(value >> 8));
        out.push_back(std::uint8_t(value));
        if (colon == std::wstring_view::npos)
            return true;
        text.remove_prefix(colon + 1);
    }
}

bool IsIPv4Mapped(const std::array<std::uint8_t, 16>& b) {
    for (int i = 0; i < 10; ++i) {
        if (b[std::size_t(i)] != 0)
            return false;
    }
    return b[10] == 0xff && b[11] == 0xff;
}

std::string Dotted(const std::uint8_t* b) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace

IpAddress IPv4Address(std::uint32_t networkOrder) {
    IpAddress address;
    address.family = IpAddress::Family::v4;
    // Copies the bytes as they lie in memory; shifting the value would reverse them on a
    // little-endian host.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
    for (int i = 0; i < 4; ++i)
        address.bytes[std::size_t(i)] = b[i];
    return address;
}

IpAddress IPv6Address(const std::uint8_t* bytes) {
    IpAddress address;
    address.family = IpAddress::Family::v6;
    for (std::size_t i = 0; i < address.bytes.size(); ++i)
        address.bytes[i] = bytes[i];
    return address;
}

std::vector<IpAddress> FirstOfEachFamily(const std::vector<IpAddress>& found) {
    std::vector<IpAddress> first;
    for (const IpAddress::Family family : {IpAddress::Family::v4, IpAddress::Family::v6}) {
        for (const IpAddress& a : found) {
            if (a.family == family) {
                first.push_back(a);
                break;
            }
        }
    }
    return first;
}

std::uint32_t IPv4Bits(const IpAddress& address) {
    std::uint32_t bits = 0;
    if (address.family == IpAddress::Family::v4) {
        auto* b = reinterpret_cast<std::uint8_t*>(&bits);
        for (int i = 0; i < 4; ++i)
            b[i] = address.bytes[std::size_t(i)];
    }
    return bits;
}

std::string AddressText(const IpAddress& address) {
    if (address.family == IpAddress::Family::v4)
        return Dotted(address.bytes.data());
    if (address.family != IpAddress::Family::v6)
        return "";
    const std::array<std::uint8_t, 16>& b = address.bytes;
    // A mapped address prints six groups in hex and its last four bytes dotted, as in
    // ::ffff:192.0.2.1.
    const int groups = IsIPv4Mapped(b) ? 6 : 8;
    unsigned words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = unsigned(b[std::size_t(2 * i)]) << 8 | b[std::size_t(2 * i + 1)];
    // The longest run of zero groups, two at least; the first of runs alike.
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < groups;) {
        int j = i;
        while (j < groups && words[j] == 0)
            ++j;
        // Starting at length 1 leaves a lone zero group written out, and the strict comparison
        // keeps the earlier of equal runs: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (int i = 0; i < groups; ++i) {
        if (i == bestStart) {
            text += "::";
            // One less than the run, since the loop's own increment takes the last step.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        char group[8];
        std::snprintf(group, sizeof group, "%x", words[i]);
        text += group;
    }
    if (groups == 6) {
        if (text.back() != ':')
            text += ':';
        text += Dotted(b.data() + 12);
    }
    return text;
}

bool ReadIPv6(std::wstring_view text, IpAddress& address) {
    std::vector<std::uint8_t> head, tail;
    const std::size_t gap = text.find(L"::");
    if (gap == std::wstring_view::npos) {
        if (!ReadGroups(text, true, head, 8) || head.size() != 16)
            return false;
    } else {
        const std::wstring_view after = text.substr(gap + 2);
        // The head must be read first, as its size sets the tail's room. Seven groups between them
        // leave "::" at least one to stand for. An IPv4 tail is accepted only after the gap, where
        // it ends the address.
        if (after.find(L"::") != after.npos || !ReadGroups(text.substr(0, gap), false, head, 7) ||
            !ReadGroups(after, true, tail, 7 - head.size() / 2))
            return false;
    }
    IpAddress read;
    read.family = IpAddress::Family::v6;
    for (std::size_t i = 0; i < head.size(); ++i)
        read.bytes[i] = head[i];
    // The tail is set against the end: for "fe80::1:2" its four bytes land at 12 to 15, and the
    // gap keeps the zeros read began with.
    for (std::size_t i = 0; i < tail.size(); ++i)
        read.bytes[16 - tail.size() + i] = tail[i];
    // Assigned only on success, so the caller's address is unchanged when the text is refused.
    address = read;
    return true;
}

} // namespace sys

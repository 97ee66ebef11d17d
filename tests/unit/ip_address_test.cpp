/*
 * Checks how addresses pass between text, sys::IpAddress values and a host lookup. Accepted IPv6
 * text goes through ReadIPv6 and back out through AddressText, while refused text must make
 * ReadIPv6 return false. IPv4 values are built from a 32-bit number. Literals given to
 * LookUpAddresses come back in a vector and are compared through the same AddressText.
 */
#include "platform/ip_address.h"
#include "sntp/lookup.h"

#include <gtest/gtest.h>

namespace {

// RFC 4291's forms read, and RFC 5952's written: each text read, then written as the second.
TEST(IpAddressTest, IPv6TextIsReadAndWrittenInItsCanonicalForm) {
    // A dotted tail fills the last two groups: 192, 0, 2 and 33 are c0, 00, 02 and 21 in hex, so
    // c000:221 is written. Here only the ::ffff: prefix brings the dots back.
    const struct {
        const wchar_t* read;
        const char* written;
    } cases[] = {
        {L"::1", "::1"},
        {L"::", "::"},
        {L"0:0:0:0:0:0:0:1", "::1"},
        {L"2001:DB8:0:0:0:0:2:1", "2001:db8::2:1"},
        {L"2001:0db8:0000:0000:0001:0000:0000:0001", "2001:db8::1:0:0:1"}, // the first of two runs
        {L"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},                 // one zero stays
        {L"2001:db8:0:0:1:0:0:0", "2001:db8:0:0:1::"},                     // the longer run
        {L"1::", "1::"},
        {L"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {L"::ffff:127.0.0.1", "::ffff:127.0.0.1"},
        {L"::FFFF:7f00:1", "::ffff:127.0.0.1"},
        {L"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
    };
    for (const auto& c : cases) {
        sys::IpAddress address;
        ASSERT_TRUE(sys::ReadIPv6(c.read, address)) << testing::PrintToString(c.read);
        EXPECT_EQ(sys::IpAddress::Family::v6, address.family);
        EXPECT_EQ(c.written, sys::AddressText(address)) << testing::PrintToString(c.read);
    }
}

TEST(IpAddressTest, TextThatIsNoIPv6AddressIsRefused) {
    // A :: has to stand for at least one group, so 1:2:3:4:5:6:7::8, with eight already, is
    // refused. Seven groups and a dotted tail would make nine.
    const wchar_t* refused[] = {
        L"",
        L":",
        L":::",
        L"1::2::3",
        L"1:2:3:4:5:6:7",
        L"1:2:3:4:5:6:7:8:9",
        L"1:2:3:4:5:6:7::8",
        L"12345::",
        L"g::1",
        L":1::2",
        L"1::2:",
        L"::1%lo",
        L"[::1]",
        L"::1.2.3",
        L"::1.2.3.256",
        L"::01.2.3.4",
        L"1.2.3.4::",
        L"127.0.0.1",
        L"host",
        L"::1 ",
        L"1:2:3:4:5:6:7:1.2.3.4",
    };
    for (const wchar_t* text : refused) {
        sys::IpAddress address;
        EXPECT_FALSE(sys::ReadIPv6(text, address)) << testing::PrintToString(std::wstring(text));
    }
}

TEST(IpAddressTest, AnIPv4AddressIsItsFourBytesDotted) {
    // The lowest byte is written first: 0x0100007F gives 7F, 00, 00, 01.
    sys::IpAddress v6, v4 = sys::IPv4Address(0x0100007F);
    ASSERT_TRUE(sys::ReadIPv6(L"::1", v6));
    EXPECT_EQ("127.0.0.1", sys::AddressText(v4));
    EXPECT_EQ(0x0100007Fu, sys::IPv4Bits(v4));
    EXPECT_EQ(0u, sys::IPv4Bits(v6));
    EXPECT_EQ("", sys::AddressText(sys::IpAddress()));
    EXPECT_FALSE(v4 == v6);
}

// A host typed as an address is that address, with no lookup; text with a colon that is no
// address names no host and never reaches the resolver.
TEST(IpAddressTest, AHostTypedAsAnAddressIsNotLookedUp) {
    std::vector<sys::IpAddress> addresses;
    ASSERT_TRUE(LookUpAddresses(L"[2001:db8::1]", addresses));
    ASSERT_EQ(1u, addresses.size());
    EXPECT_EQ("2001:db8::1", sys::AddressText(addresses[0]));
    // The vector still holds the IPv6 address, so finding the new one at index 0 shows that a
    // lookup replaces earlier results.
    ASSERT_TRUE(LookUpAddresses(L"127.0.0.9", addresses));
    EXPECT_EQ("127.0.0.9", sys::AddressText(addresses.at(0)));
    for (const wchar_t* host : {L"fe80::1%lo", L"h:123", L"[::1]:123", L"1::2::3", L"[::1"})
        EXPECT_EQ(err::hostNotFound, LookUpAddresses(host, addresses).error())
            << testing::PrintToString(std::wstring(host));
}

} // namespace

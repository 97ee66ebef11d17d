// The new cookies of an NTS reply, taken from its encrypted fields alone, and the jar that keeps
// them for the next exchanges.
#include "sntp/nts_fields.h"
#include "sntp/nts_ke.h"
#include "sync/nts_cookie_jar.h"
#include "tls/aead.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t uniqueIdType = 0x0104;
constexpr std::uint16_t cookieType = 0x0204;
constexpr std::uint16_t authenticatorType = 0x0404;

// Byte by byte: GCC 12 for 32-bit x86 takes a two-byte insert into an empty vector for an
// overflow and warns.
void PutWord(Bytes& out, std::size_t word) {
    out.push_back(std::uint8_t(word >> 8));
    out.push_back(std::uint8_t(word));
}

// A field whose length says length; its body is filled with fill up to the field's end.
Bytes Field(std::uint16_t type, std::size_t length, std::uint8_t fill, std::size_t bodySize) {
    Bytes field;
    PutWord(field, type);
    PutWord(field, length);
    field.resize(4 + bodySize, fill);
    return field;
}
Bytes Field(std::uint16_t type, std::size_t bodySize, std::uint8_t fill) {
    return Field(type, 4 + bodySize, fill, bodySize);
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Bytes> Plain(const NtsCookies& cookies) {
    std::vector<Bytes> plain;
    for (const SecretBytes& cookie : cookies)
        plain.emplace_back(cookie.begin(), cookie.end());
    return plain;
}

TEST(NtsReplyCookiesTest, TheCookieFieldsAreTakenWithinTheirBounds) {
    const Bytes a = Field(cookieType, 100, 0xA1);
    const Bytes b = Field(cookieType, 12, 0xB2);
    const Bytes other = Field(0x0302, 28, 0xCC); // an unknown field, passed over
    const Bytes oversized = Field(cookieType, ntsMaxCookieSize + 4, 0xEE);
    std::vector<Bytes> nine;
    for (std::uint8_t i = 1; i <= 9; ++i)
        nine.push_back(Field(cookieType, 16, i));
    const struct {
        const char* name;
        Bytes plaintext;
        std::vector<Bytes> cookies;
    } cases[] = {
        {"none", {}, {}},
        {"only another field", other, {}},
        {"one", a, {Bytes(100, 0xA1)}},
        {"several, in order, among other fields",
         Joined({a, other, b}),
         {Bytes(100, 0xA1), Bytes(12, 0xB2)}},
        {"more than a key exchange gives: the first eight",
         Joined({nine[0], nine[1], nine[2], nine[3], nine[4], nine[5], nine[6], nine[7], nine[8]}),
         {Bytes(16, 1), Bytes(16, 2), Bytes(16, 3), Bytes(16, 4), Bytes(16, 5), Bytes(16, 6),
          Bytes(16, 7), Bytes(16, 8)}},
        {"an oversized one passed over",
         Joined({a, oversized, b}),
         {Bytes(100, 0xA1), Bytes(12, 0xB2)}},
        {"the largest one taken",
         Field(cookieType, ntsMaxCookieSize, 0xDD),
         {Bytes(ntsMaxCookieSize, 0xDD)}},
        {"a length beyond the end: what came before",
         Joined({a, Field(cookieType, 40, 0, 12)}),
         {Bytes(100, 0xA1)}},
        {"a length not a multiple of 4", Joined({Field(cookieType, 18, 0, 14), b}), {}},
        {"a length under 16", Joined({Field(cookieType, 8, 0, 4), b}), {}},
        {"bytes too few for a field after one", Joined({b, Bytes(3, 0)}), {Bytes(12, 0xB2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cookies, Plain(NtsReplyCookies(c.plaintext)));
    }
}

// A reply from the header to an Authenticator that hides plaintext under key.
Bytes SealedReply(const Bytes& uniqueId, const Bytes& clearFields, const Bytes& plaintext,
                  const Bytes& key) {
    Bytes reply = Joined({Bytes(48, 0), Field(uniqueIdType, uniqueId.size(), 0), clearFields});
    std::copy(uniqueId.begin(), uniqueId.end(), reply.begin() + 48 + 4);
    const Bytes nonce(16, 0x5A);
    Bytes sealed;
    EXPECT_TRUE(aead::SivSeal(key, {reply, nonce}, plaintext, sealed));
    Bytes body;
    PutWord(body, nonce.size());
    PutWord(body, sealed.size());
    body = Joined({body, nonce, sealed});
    body.resize((body.size() + 3) / 4 * 4, 0);
    Bytes field;
    PutWord(field, authenticatorType);
    PutWord(field, 4 + body.size());
    return Joined({reply, field, body});
}

TEST(NtsReplyCookiesTest, AnAuthenticReplyGivesTheCookiesItHidesAndNoOther) {
    const Bytes key(32, 0x42), uniqueId(ntsUniqueIdSize, 0x17);
    const NtsOpen open = [&](NtsBytes associated, NtsBytes nonce, NtsBytes sealed,
                             SecretBytes& plaintext) {
        return aead::SivOpen(key, {associated, nonce}, sealed, plaintext);
    };
    const Bytes clearCookie = Field(cookieType, 20, 0xC1); // outside the Authenticator
    const Bytes reply =
        SealedReply(uniqueId, clearCookie,
                    Joined({Field(cookieType, 24, 0x01), Field(cookieType, 24, 0x02)}), key);
    NtsCookies cookies;
    ASSERT_TRUE(NtsReplyAuthentic(reply, uniqueId, open, &cookies));
    EXPECT_EQ((std::vector<Bytes>{Bytes(24, 0x01), Bytes(24, 0x02)}), Plain(cookies));

    // Malformed hidden fields take nothing from the reply's authenticity.
    ASSERT_TRUE(NtsReplyAuthentic(SealedReply(uniqueId, {}, Bytes(7, 0xFF), key), uniqueId, open,
                                  &cookies));
    EXPECT_TRUE(cookies.empty());

    // A reply that does not authenticate leaves what was there.
    cookies.assign(1, SecretBytes(4, 0x33));
    Bytes flipped = reply;
    flipped.back() ^= 1;
    EXPECT_FALSE(NtsReplyAuthentic(flipped, uniqueId, open, &cookies));
    EXPECT_EQ((std::vector<Bytes>{Bytes(4, 0x33)}), Plain(cookies));
}

// A query of a key exchange, its seal and open marked by tag, to tell whose keys a query holds.
NtsQuery QueryOf(int tag, Bytes cookie) {
    NtsQuery query;
    query.address = sys::IPv4Address(0x0100007F);
    query.port = std::uint16_t(4000 + tag);
    query.keAddress = sys::IPv4Address(0x0200007F); // a key exchange that named another NTP server
    query.cookie.assign(cookie.begin(), cookie.end());
    query.seal = [tag](NtsBytes, NtsBytes, std::vector<std::uint8_t>& sealed) {
        sealed.assign(1, std::uint8_t(tag));
        return true;
    };
    return query;
}

int SealTag(const NtsQuery& query) {
    std::vector<std::uint8_t> sealed;
    query.seal({}, {}, sealed);
    return sealed.at(0);
}

TEST(NtsCookieJarTest, EachCookieIsTakenOnceAndNewOnesGoWithTheirKeys) {
    NtsCookieJar jar(L"nts.example");
    jar.Add(QueryOf(1, {}), [] {
        NtsCookies cookies;
        for (std::uint8_t i = 1; i <= 3; ++i)
            cookies.push_back(SecretBytes(16, i));
        return cookies;
    }());
    ASSERT_EQ(3u, jar.Count());
    NtsQuery query;
    ASSERT_TRUE(jar.Take(query));
    EXPECT_EQ(Bytes(16, 1), Bytes(query.cookie.begin(), query.cookie.end()));
    EXPECT_EQ(4001, query.port);
    EXPECT_EQ("127.0.0.2",
              sys::AddressText(query.keAddress)); // a far-off clock's witnesses may not be there
    EXPECT_EQ(1, SealTag(query));
    EXPECT_EQ(2u, jar.Count());

    // A reply's cookies join after those left, up to what a key exchange gives.
    NtsCookies fresh;
    for (std::uint8_t i = 10; i < 20; ++i)
        fresh.push_back(SecretBytes(16, i));
    jar.Add(query, std::move(fresh));
    EXPECT_EQ(ntsMaxCookies, jar.Count());
    std::vector<Bytes> taken;
    while (jar.Take(query)) {
        taken.emplace_back(query.cookie.begin(), query.cookie.end());
        EXPECT_EQ(1, SealTag(query));
    }
    EXPECT_EQ((std::vector<Bytes>{Bytes(16, 2), Bytes(16, 3), Bytes(16, 10), Bytes(16, 11),
                                  Bytes(16, 12), Bytes(16, 13), Bytes(16, 14), Bytes(16, 15)}),
              taken);
    EXPECT_EQ(0u, jar.Count());
    EXPECT_EQ(L"nts.example", jar.Server());
}

} // namespace

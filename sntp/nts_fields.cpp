#include "sntp/nts_fields.h"

#include "sntp/nts_ke.h"

#include <algorithm>

namespace {

enum FieldType : std::uint16_t {
    uniqueIdentifier = 0x0104,
    ntsCookie = 0x0204,
    authenticator = 0x0404,
};
constexpr std::size_t headerSize = 48;
constexpr std::size_t minimumFieldSize = 16;

std::size_t Padded(std::size_t size) {
    return (size + 3) / 4 * 4;
}

std::uint16_t WordAt(NtsBytes bytes, std::size_t at) {
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

void PutWord(std::vector<std::uint8_t>& out, std::size_t word) {
    out.insert(out.end(), {std::uint8_t(word >> 8), std::uint8_t(word)});
}

// A field of the given type whose body is the parts in turn, each padded to 4 bytes, and the
// whole at least 16 bytes.
void PutField(std::vector<std::uint8_t>& out, std::uint16_t type,
              std::initializer_list<NtsBytes> parts) {
    std::size_t body = 0;
    for (const NtsBytes part : parts)
        body += Padded(part.size());
    const std::size_t length = std::max(4 + body, minimumFieldSize);
    PutWord(out, type);
    PutWord(out, length);
    const std::size_t start = out.size();
    for (const NtsBytes part : parts) {
        out.insert(out.end(), part.begin(), part.end());
        out.resize(out.size() + Padded(part.size()) - part.size(), 0);
    }
    out.resize(start + length - 4, 0);
}

// The field that starts at `at`, with 4 bytes or more left: false unless it is well formed (a
// length that is a multiple of 4, at least 16 and within the bytes).
bool FieldAt(NtsBytes fields, std::size_t at, std::uint16_t& type, NtsBytes& body) {
    const std::size_t length = WordAt(fields, at + 2);
    if (length < minimumFieldSize || length % 4 != 0 || length > fields.size() - at)
        return false;
    type = WordAt(fields, at);
    body = fields.subspan(at + 4, length - 4);
    return true;
}

// The Authenticator's body: nonce length, ciphertext length, the nonce and the ciphertext,
// each padded; false if malformed.
bool ReadAuthenticator(NtsBytes body, NtsBytes& nonce, NtsBytes& sealed) {
    if (body.size() < 4)
        return false;
    const std::size_t nonceLength = WordAt(body, 0);
    const std::size_t sealedLength = WordAt(body, 2);
    if (nonceLength == 0 || 4 + Padded(nonceLength) + Padded(sealedLength) > body.size())
        return false;
    nonce = body.subspan(4, nonceLength);
    sealed = body.subspan(4 + Padded(nonceLength), sealedLength);
    return true;
}

} // namespace

bool AppendNtsFields(std::vector<std::uint8_t>& packet, NtsBytes uniqueId, NtsBytes cookie,
                     NtsBytes nonce, const NtsSeal& seal) {
    PutField(packet, uniqueIdentifier, {uniqueId});
    PutField(packet, ntsCookie, {cookie});
    std::vector<std::uint8_t> sealed;
    if (!seal(packet, nonce, sealed))
        return false;
    std::vector<std::uint8_t> lengths;
    PutWord(lengths, nonce.size());
    PutWord(lengths, sealed.size());
    PutField(packet, authenticator, {lengths, nonce, sealed});
    return true;
}

bool NtsReplyAuthentic(NtsBytes reply, NtsBytes uniqueId, const NtsOpen& open,
                       NtsCookies* newCookies) {
    if (reply.size() < headerSize)
        return false;
    bool ours = false;
    std::uint16_t type = 0;
    NtsBytes body;
    for (std::size_t at = headerSize; reply.size() - at >= 4; at += 4 + body.size()) {
        if (!FieldAt(reply, at, type, body))
            return false;
        if (type == uniqueIdentifier && body.size() == uniqueId.size() &&
            std::equal(uniqueId.begin(), uniqueId.end(), body.begin()))
            ours = true;
        if (type == authenticator) {
            NtsBytes nonce;
            NtsBytes sealed;
            SecretBytes plaintext;
            if (!ours || at + 4 + body.size() != reply.size() ||
                !ReadAuthenticator(body, nonce, sealed) ||
                !open(reply.first(at), nonce, sealed, plaintext))
                return false;
            if (newCookies != nullptr)
                *newCookies = NtsReplyCookies(plaintext);
            return true;
        }
    }
    return false;
}

NtsCookies NtsReplyCookies(NtsBytes plaintext) {
    NtsCookies cookies;
    std::uint16_t type = 0;
    NtsBytes body;
    for (std::size_t at = 0; plaintext.size() - at >= 4 && cookies.size() < ntsMaxCookies;
         at += 4 + body.size()) {
        if (!FieldAt(plaintext, at, type, body))
            break;
        if (type == ntsCookie && body.size() <= ntsMaxCookieSize)
            cookies.emplace_back(body.begin(), body.end());
    }
    return cookies;
}

#include "sntp/nts_fields.h"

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

// The Authenticator's body: nonce length, ciphertext length, the nonce and the ciphertext,
// each padded; FALSE if malformed.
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

bool NtsReplyAuthentic(NtsBytes reply, NtsBytes uniqueId, const NtsOpen& open) {
    if (reply.size() < headerSize)
        return false;
    bool ours = false;
    for (std::size_t at = headerSize; reply.size() - at >= 4;) {
        const std::uint16_t type = WordAt(reply, at);
        const std::size_t length = WordAt(reply, at + 2);
        if (length < minimumFieldSize || length % 4 != 0 || length > reply.size() - at)
            return false;
        const NtsBytes body = reply.subspan(at + 4, length - 4);
        if (type == uniqueIdentifier && body.size() == uniqueId.size() &&
            std::equal(uniqueId.begin(), uniqueId.end(), body.begin()))
            ours = true;
        if (type == authenticator) {
            NtsBytes nonce;
            NtsBytes sealed;
            return ours && at + length == reply.size() && ReadAuthenticator(body, nonce, sealed) &&
                   open(reply.first(at), nonce, sealed);
        }
        at += length;
    }
    return false;
}

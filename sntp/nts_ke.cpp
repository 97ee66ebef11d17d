#include "sntp/nts_ke.h"

namespace {

enum RecordType : std::uint16_t {
    endOfMessage = 0,
    nextProtocol = 1,
    error = 2,
    warning = 3,
    aeadAlgorithm = 4,
    newCookie = 5,
    ntpServer = 6,
    ntpPort = 7,
};
constexpr std::uint16_t criticalBit = 0x8000;
constexpr std::uint16_t protocolNtpv4 = 0;

std::uint16_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// Byte by byte: GCC 12 takes a two-byte insert into an empty vector, built for 32-bit x86, for
// an overflow.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
    out.push_back(std::uint8_t(word >> 8));
    out.push_back(std::uint8_t(word));
}

void PutRecord(std::vector<std::uint8_t>& out, std::uint16_t type, std::uint16_t body,
               bool withBody) {
    PutWord(out, type);
    PutWord(out, withBody ? 2 : 0);
    if (withBody)
        PutWord(out, body);
}

// A body that is one 16-bit value, as the protocol, AEAD and port records are here.
bool OneWord(std::span<const std::uint8_t> body, std::uint16_t& value) {
    if (body.size() != 2)
        return false;
    value = WordAt(body, 0);
    return true;
}

bool PrintableName(std::span<const std::uint8_t> body) {
    if (body.empty() || body.size() > 255)
        return false;
    for (const std::uint8_t c : body) {
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

// What was read so far of the records that must each come once.
struct Seen {
    bool protocol = false;
    bool aead = false;
};

// One record's effect; false refuses the whole answer.
bool TakeRecord(std::uint16_t type, bool critical, std::span<const std::uint8_t> body,
                NtsKeAgreement& agreement, Seen& seen) {
    std::uint16_t value = 0;
    switch (type) {
    case nextProtocol:
        if (seen.protocol || !OneWord(body, value) || value != protocolNtpv4)
            return false;
        seen.protocol = true;
        return true;
    case aeadAlgorithm:
        if (seen.aead || !OneWord(body, value) || value != ntsAeadAesSivCmac256)
            return false;
        seen.aead = true;
        return true;
    case error: return false;
    case warning: return true; // nothing is asked of the client
    case newCookie:
        if (body.empty() || body.size() > ntsMaxCookieSize)
            return false;
        if (agreement.cookies.size() < ntsMaxCookies)
            agreement.cookies.emplace_back(body.begin(), body.end());
        return true;
    case ntpServer:
        if (!PrintableName(body))
            return false;
        agreement.server.assign(body.begin(), body.end());
        return true;
    case ntpPort:
        if (!OneWord(body, value) || value == 0)
            return false;
        agreement.port = value;
        return true;
    default: return !critical;
    }
}

} // namespace

std::vector<std::uint8_t> NtsKeRequest() {
    std::vector<std::uint8_t> request;
    PutRecord(request, criticalBit | nextProtocol, protocolNtpv4, true);
    PutRecord(request, aeadAlgorithm, ntsAeadAesSivCmac256, true);
    PutRecord(request, criticalBit | endOfMessage, 0, false);
    return request;
}

NtsKeParse ParseNtsKeResponse(std::span<const std::uint8_t> answer, NtsKeAgreement& agreement) {
    agreement = NtsKeAgreement{};
    if (answer.size() > ntsKeMaxResponse)
        return NtsKeParse::Refused;
    Seen seen;
    std::size_t at = 0;
    while (answer.size() - at >= 4) {
        const std::uint16_t word = WordAt(answer, at);
        const std::size_t length = WordAt(answer, at + 2);
        if (answer.size() - at - 4 < length)
            return NtsKeParse::Incomplete;
        const std::span<const std::uint8_t> body = answer.subspan(at + 4, length);
        const std::uint16_t type = word & ~criticalBit;
        at += 4 + length;
        if (type == endOfMessage) {
            const bool complete = length == 0 && at == answer.size() && seen.protocol &&
                                  seen.aead && !agreement.cookies.empty();
            return complete ? NtsKeParse::Complete : NtsKeParse::Refused;
        }
        if (!TakeRecord(type, (word & criticalBit) != 0, body, agreement, seen))
            return NtsKeParse::Refused;
    }
    return NtsKeParse::Incomplete;
}

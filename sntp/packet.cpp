#include "sntp/packet.h"

#include <algorithm>

namespace {

constexpr std::uint8_t clientRequestByte = 0x1B; // leap 0, version 3, mode 3
constexpr int serverMode = 4;
constexpr int leapUnsynchronised = 3;

std::uint32_t WordAt(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | bytes[3];
}

void PutWord(std::uint8_t* bytes, std::uint32_t word) {
    bytes[0] = std::uint8_t(word >> 24);
    bytes[1] = std::uint8_t(word >> 16);
    bytes[2] = std::uint8_t(word >> 8);
    bytes[3] = std::uint8_t(word);
}

} // namespace

SNTPRequest BuildRequest(CSNTPTimestamp cookie) {
    SNTPRequest request{};
    request[0] = clientRequestByte;
    PutWord(&request[transmitOffset], cookie.Seconds());
    PutWord(&request[transmitOffset + 4], cookie.Fraction());
    return request;
}

int LeapIndicator(ReplyBytes reply) {
    return reply[0] >> 6;
}

int Stratum(ReplyBytes reply) {
    return reply[1];
}

CSNTPTimestamp TimestampAt(ReplyBytes reply, std::size_t offset) {
    return CSNTPTimestamp(WordAt(&reply[offset]), WordAt(&reply[offset + 4]));
}

KissCode KissOf(ReplyBytes reply, std::size_t received, CSNTPTimestamp cookie) {
    static constexpr struct {
        char code[5];
        KissCode kiss;
    } codes[] = {{"DENY", KissCode::deny}, {"RSTR", KissCode::restrict}, {"RATE", KissCode::rate}};
    if (received < sntpHeaderSize || (reply[0] & 0x07) != serverMode || Stratum(reply) != 0 ||
        TimestampAt(reply, originateOffset) != cookie)
        return KissCode::none;
    for (const auto& c : codes) {
        if (std::equal(c.code, c.code + 4, &reply[referenceIdOffset]))
            return c.kiss;
    }
    return KissCode::none;
}

bool IsValidReply(ReplyBytes reply, std::size_t received, CSNTPTimestamp cookie) {
    const int stratum = Stratum(reply);
    const CSNTPTimestamp receive = TimestampAt(reply, receiveOffset);
    const CSNTPTimestamp transmit = TimestampAt(reply, transmitOffset);
    return received >= sntpHeaderSize && (reply[0] & 0x07) == serverMode && stratum >= 1 &&
           stratum <= 15 && LeapIndicator(reply) != leapUnsynchronised && transmit.Value() != 0 &&
           receive.Value() != 0 && CSNTPTimestamp::Difference(transmit, receive) >= 0.0 &&
           TimestampAt(reply, originateOffset) == cookie;
}

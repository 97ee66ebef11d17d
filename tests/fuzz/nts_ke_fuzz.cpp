// Fuzzes the reading of an NTS key exchange's answer. Besides the sanitizers' checks, an
// answer taken must hold only what the bounds allow, and reading it as it arrives, in two
// parts, must agree with reading it whole.
#include "sntp/nts_ke.h"

#include <algorithm>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckAgreement(const NtsKeAgreement& agreement) {
    Require(!agreement.cookies.empty() && agreement.cookies.size() <= ntsMaxCookies);
    for (const auto& cookie : agreement.cookies)
        Require(!cookie.empty() && cookie.size() <= ntsMaxCookieSize);
    Require(agreement.server.size() <= 255);
    Require(std::all_of(agreement.server.begin(), agreement.server.end(),
                        [](char c) { return c > 0x20 && c < 0x7F; }));
    Require(agreement.port != 0);
}

// A beginning of the answer: refused only if the whole is, complete only if the whole is
// refused (bytes after the End of Message); and a whole answer taken is incomplete before.
void CheckBeginning(std::span<const std::uint8_t> answer, std::size_t size, NtsKeParse whole) {
    NtsKeAgreement agreement;
    const NtsKeParse part = ParseNtsKeResponse(answer.first(size), agreement);
    Require(part != NtsKeParse::Refused || whole == NtsKeParse::Refused);
    Require(part != NtsKeParse::Complete || whole == NtsKeParse::Refused);
    Require(whole != NtsKeParse::Complete || part == NtsKeParse::Incomplete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> answer(data, size);
    NtsKeAgreement agreement;
    const NtsKeParse whole = ParseNtsKeResponse(answer, agreement);
    if (whole == NtsKeParse::Complete)
        CheckAgreement(agreement);
    if (size > 0) {
        CheckBeginning(answer, size / 2, whole);
        CheckBeginning(answer, size - 1, whole);
    }
    return 0;
}

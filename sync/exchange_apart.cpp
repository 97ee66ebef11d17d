#include "sync/exchange_apart.h"

#include "sync/server_name.h"
#include "sync/synchronise_clock.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

// The fields' places. Every number is in this machine's own order: both ends are this
// program on this machine.
constexpr std::size_t kindAt = 0;
// The dialog's: the server's length, its characters (each four bytes), the box, the cookies.
constexpr std::size_t serverLengthAt = 4;
constexpr std::size_t serverAt = 8;
constexpr std::size_t ntsAt = serverAt + 4 * maxServerNameLength;
constexpr std::size_t keepCookiesAt = ntsAt + 1;
// chronex-sync's: the arguments' length, then each argument ended by a zero byte.
constexpr std::size_t argumentsLengthAt = 4;
constexpr std::size_t argumentsAt = 8;
// The answer's: the error number (four bytes), the kiss code of a refusal for a Kiss-o'-Death
// (four bytes, KissCode's number: 0 none, 1 DENY, 2 RSTR, 3 RATE), then the offset (a double).
constexpr std::size_t errorAt = 0;
constexpr std::size_t kissAt = 4;
constexpr std::size_t offsetAt = 8;

template <typename T> void Put(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T> T Get(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

ApartBytes Request(ApartKind kind) {
    ApartBytes request(apartRequestSize);
    Put(std::span(request), kindAt, std::uint32_t(kind));
    return request;
}

// A byte that is 0 or 1.
bool ReadFlag(std::span<const std::uint8_t> request, std::size_t at, bool& flag) {
    flag = request[at] == 1;
    return request[at] <= 1;
}

} // namespace

ApartBytes DialogRequestBytes(const DialogRequest& dialog) {
    ApartBytes request = Request(ApartKind::dialog);
    const std::size_t length = std::min(dialog.server.size(), maxServerNameLength);
    Put(std::span(request), serverLengthAt, std::uint32_t(length));
    for (std::size_t i = 0; i < length; ++i)
        Put(std::span(request), serverAt + 4 * i, std::uint32_t(dialog.server[i]));
    request[ntsAt] = dialog.nts ? 1 : 0;
    request[keepCookiesAt] = dialog.keepCookies ? 1 : 0;
    return request;
}

ApartBytes CommandRequestBytes(const std::vector<std::string>& arguments) {
    std::size_t length = 0;
    for (const std::string& argument : arguments)
        length += argument.size() + 1;
    static_assert(argumentsAt + commandArgumentsSize == apartRequestSize);
    if (length > commandArgumentsSize)
        return Request(ApartKind::none);
    ApartBytes request = Request(ApartKind::command);
    Put(std::span(request), argumentsLengthAt, std::uint32_t(length));
    std::size_t at = argumentsAt;
    for (const std::string& argument : arguments) {
        std::memcpy(request.data() + at, argument.c_str(), argument.size() + 1);
        at += argument.size() + 1;
    }
    return request;
}

ApartKind KindOf(std::span<const std::uint8_t> request) {
    if (request.size() != apartRequestSize)
        return ApartKind::none;
    const auto kind = Get<std::uint32_t>(request, kindAt);
    if (kind != std::uint32_t(ApartKind::dialog) && kind != std::uint32_t(ApartKind::command))
        return ApartKind::none;
    return ApartKind(kind);
}

bool ReadDialogRequest(std::span<const std::uint8_t> request, DialogRequest& dialog) {
    if (KindOf(request) != ApartKind::dialog)
        return false;
    const auto length = Get<std::uint32_t>(request, serverLengthAt);
    if (length == 0 || length > maxServerNameLength)
        return false;
    dialog.server.clear();
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = Get<std::uint32_t>(request, serverAt + 4 * i);
        if (c == 0 || c > std::min<std::uint32_t>(0x10FFFF, WCHAR_MAX))
            return false;
        dialog.server.push_back(wchar_t(c));
    }
    return ReadFlag(request, ntsAt, dialog.nts) &&
           ReadFlag(request, keepCookiesAt, dialog.keepCookies);
}

bool ReadCommandRequest(std::span<const std::uint8_t> request,
                        std::vector<std::string>& arguments) {
    if (KindOf(request) != ApartKind::command)
        return false;
    const auto length = Get<std::uint32_t>(request, argumentsLengthAt);
    if (length > apartRequestSize - argumentsAt ||
        (length != 0 && request[argumentsAt + length - 1] != 0))
        return false;
    arguments.clear();
    for (std::size_t at = argumentsAt; at < argumentsAt + length;) {
        const auto* text = reinterpret_cast<const char*>(request.data() + at);
        arguments.emplace_back(text);
        at += arguments.back().size() + 1;
    }
    return true;
}

void WriteApartAnswer(sys::Result outcome, double offset, std::span<std::uint8_t> answer,
                      KissCode kiss) {
    std::fill(answer.begin(), answer.end(), std::uint8_t(0));
    if (answer.size() != apartAnswerSize)
        return;
    Put(answer, errorAt, std::uint32_t(outcome.error()));
    Put(answer, kissAt, std::uint32_t(outcome ? KissCode::none : kiss));
    Put(answer, offsetAt, outcome ? offset : 0.0);
}

sys::Result ReadApartAnswer(std::span<const std::uint8_t> answer, double& offset, KissCode* kiss) {
    offset = 0;
    if (kiss != nullptr)
        *kiss = KissCode::none;
    if (answer.size() != apartAnswerSize)
        return err::invalidData;
    const auto code = Get<std::uint32_t>(answer, kissAt);
    if (code > std::uint32_t(KissCode::rate))
        return err::invalidData;
    if (const auto error = Get<std::uint32_t>(answer, errorAt); error != 0) {
        if (kiss != nullptr)
            *kiss = KissCode(code);
        return sys::Error(error);
    }
    const auto measured = Get<double>(answer, offsetAt);
    if (!IsMeasurableOffset(measured))
        return err::invalidData;
    offset = measured;
    return {};
}

std::wstring SynchroniseApart(sys::ApartCall serve, const ApartBytes& request,
                              std::uint32_t timeLimitMs, KissCode* kiss, ApartOutcome* outcome) {
    if (kiss != nullptr)
        *kiss = KissCode::none;
    ApartOutcome came;
    const std::wstring status = SynchroniseClockBy([&](SNTPResponse& response) {
        std::uint8_t answer[apartAnswerSize]{};
        came.exchanged = sys::RunApart(serve, request, answer, timeLimitMs);
        if (came.exchanged) {
            came.exchanged = ReadApartAnswer(answer, response.localClockOffset, kiss);
            came.offset = response.localClockOffset;
        }
        return came.exchanged;
    });
    if (outcome != nullptr)
        *outcome = came;
    return status;
}

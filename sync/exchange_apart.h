// One synchronisation with its exchange run apart from the right to set the clock
// (sys::RunApart): the process that sets the clock sends a request of a fixed size and reads back
// an answer of a fixed size, the offset measured or the failure's number, and nothing more. It
// then sets the clock from the offset itself.
#pragma once

#include "platform/system.h"
#include "sntp/packet.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t apartRequestSize = 65536;
inline constexpr std::size_t apartAnswerSize = 16;
// The most that chronex-sync's arguments may take in a request, with the zero byte ending each.
inline constexpr std::size_t commandArgumentsSize = apartRequestSize - 8;

// What a request asks for, in its first four bytes: the dialog's exchange, or chronex-sync's.
enum class ApartKind : std::uint32_t { none = 0, dialog = 1, command = 2 };

using ApartBytes = std::vector<std::uint8_t>;

struct DialogRequest {
    std::wstring server; // trimmed, not empty, at most maxServerNameLength characters
    bool nts = false;
    // Whether the cookies the last authenticated run kept may serve this one, where it is of the
    // same server and authenticated too.
    bool keepCookies = false;
};

// A request of apartRequestSize bytes.
ApartBytes DialogRequestBytes(const DialogRequest& dialog);
// chronex-sync's arguments after the program's name, each as given; of kind none when they do
// not fit (more than commandArgumentsSize bytes).
ApartBytes CommandRequestBytes(const std::vector<std::string>& arguments);

ApartKind KindOf(std::span<const std::uint8_t> request);
// False for a request of another kind or size, or whose fields are out of their bounds.
bool ReadDialogRequest(std::span<const std::uint8_t> request, DialogRequest& dialog);
bool ReadCommandRequest(std::span<const std::uint8_t> request, std::vector<std::string>& arguments);

// The answer of apartAnswerSize bytes: the exchange's outcome, the offset when it was done, and
// the kiss code of a failure that was a server's Kiss-o'-Death.
void WriteApartAnswer(sys::Result outcome, double offset, std::span<std::uint8_t> answer,
                      KissCode kiss = KissCode::none);
// The offset of an answer, or its failure's number and, in kiss if given, its kiss code:
// err::invalidData for an answer of another size, a kiss code of no known number, or an offset
// that no exchange gives (not a number, or past 2^33 s either way).
sys::Result ReadApartAnswer(std::span<const std::uint8_t> answer, double& offset,
                            KissCode* kiss = nullptr);

// What a synchronisation's exchange came to: its outcome, and the offset it measured.
struct ApartOutcome {
    sys::Result exchanged;
    double offset = 0;
};

// The synchronisation: the request's exchange served by serve apart within timeLimitMs, then
// the clock set from the offset it answered, as SynchroniseClockBy does, with the same texts;
// kiss, if given, receives the kiss code the exchange's failure carried, and outcome what the
// exchange came to.
std::wstring SynchroniseApart(sys::ApartCall serve, const ApartBytes& request,
                              std::uint32_t timeLimitMs, KissCode* kiss = nullptr,
                              ApartOutcome* outcome = nullptr);

// The child that the restricted-child tests start: it reads a request from its standard input
// and does with it what its one argument says (restricted_child_probe.h), by default answering
// with what its own token shows and the request back.
#include "restricted_child_probe.h"

#include <cstring>
#include <span>
#include <string>

namespace {

// Long enough to outlast any time limit the tests give.
constexpr DWORD aMinute = 60000;

bool ReadWhole(std::span<std::uint8_t> bytes) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD read = 0;
        if (!::ReadFile(input, bytes.data(), DWORD(bytes.size()), &read, nullptr))
            return false;
        bytes = bytes.subspan(read);
    }
    return true;
}

void Write(std::span<const std::uint8_t> bytes) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
                nullptr);
}

probe::Answer Inspect(const probe::Request& request) {
    probe::Answer answer{};
    answer.token = ReadOwnTokenFacts();
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(request.handle));
    answer.handleSignaled = ::SetEvent(handle) ? 1 : 0;
    answer.request = request;
    return answer;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : probe::answers;
    if (mode == probe::endsUnread)
        return 4;
    probe::Request request{};
    if (!ReadWhole({reinterpret_cast<std::uint8_t*>(&request), sizeof request}))
        return 2;
    if (mode == probe::quits)
        return 3;
    if (mode == probe::staysSilent) {
        ::Sleep(aMinute);
        return 0;
    }

    const probe::Answer answer = Inspect(request);
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(&answer),
                                              sizeof answer};
    if (mode == probe::answersHalf) {
        Write(bytes.first(bytes.size() / 2));
        return 5;
    }
    Write(bytes);
    if (mode == probe::answersMore) {
        Write(bytes.first(1));
        return 6;
    }
    if (mode == probe::answersThenStays)
        ::Sleep(aMinute);
    return 0;
}

// chronex-sync.exe as the child of RunApart: requests on its standard input, answers on its
// standard output, both pipes of its parent's.
#include "platform/system.h"
#include "windows_api.h"

#include <algorithm>
#include <vector>

namespace sys {
namespace {

// Reads the buffer whole; false at the input's end, or a failure, before it is full. atEnd: the
// input had ended before its first byte.
bool ReadWhole(HANDLE input, std::span<std::uint8_t> bytes, bool& atEnd) {
    atEnd = false;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD read = 0;
        const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - filled, MAXDWORD));
        if (!::ReadFile(input, bytes.data() + filled, want, &read, nullptr) || read == 0) {
            atEnd = filled == 0;
            return false;
        }
        filled += read;
    }
    return true;
}

bool WriteWhole(HANDLE output, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD want = DWORD(std::min<std::size_t>(bytes.size(), MAXDWORD));
        if (!::WriteFile(output, bytes.data(), want, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

} // namespace

bool ServeApart(ApartCall call, std::size_t requestSize, std::size_t answerSize) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<std::uint8_t> request(requestSize);
    std::vector<std::uint8_t> answer(answerSize);
    for (;;) {
        bool atEnd = false;
        if (!ReadWhole(input, request, atEnd))
            return atEnd;
        call(request, answer);
        if (!WriteWhole(output, answer))
            return false;
    }
}

} // namespace sys

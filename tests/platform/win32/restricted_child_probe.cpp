// The child that the restricted-child tests start: it reads a request from its standard input
// and does with it what its one argument says (restricted_child_probe.h), by default answering
// with what its own token shows and the request back.
#include "restricted_child_probe.h"

#include <cstring>
#include <cwchar>
#include <span>
#include <string>
#include <tlhelp32.h>
#include <vector>

namespace {

// Long enough to outlast any time limit the tests give.
constexpr DWORD aMinute = 60000;

bool ReadWhole(std::span<std::uint8_t> bytes) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD read = 0;
        if (!::ReadFile(input, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read == 0)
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

std::uint32_t Opens(DWORD process, DWORD access) {
    const HANDLE handle = ::OpenProcess(access, FALSE, process);
    if (handle == nullptr)
        return ::GetLastError();
    ::CloseHandle(handle);
    return 0;
}

// What another process of the user's gets, opening the target and its threads for writing.
probe::Opening Open(DWORD target) {
    probe::Opening opening{};
    opening.forWriting = Opens(target, PROCESS_VM_WRITE);
    opening.forAll = Opens(target, PROCESS_ALL_ACCESS);
    opening.forDac = Opens(target, WRITE_DAC);
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return opening;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != target)
            continue;
        ++opening.threads;
        if (const HANDLE thread = ::OpenThread(THREAD_SET_CONTEXT, FALSE, entry.th32ThreadID)) {
            ++opening.threadsOpened;
            ::CloseHandle(thread);
        }
    }
    ::CloseHandle(snapshot);
    return opening;
}

probe::Answer Inspect(const probe::Request& request) {
    probe::Answer answer{};
    answer.token = ReadOwnTokenFacts();
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(request.handle));
    answer.handleSignaled = ::SetEvent(handle) ? 1 : 0;
    answer.request = request;
    return answer;
}

// Bytes that look like an answer, none of them the request's, and the event set once they are
// all in the output; then an answer to each request.
int AnswerEarly(std::size_t size, const wchar_t* event) {
    std::vector<std::uint8_t> early(size);
    for (std::size_t i = 0; i < size; ++i)
        early[i] = std::uint8_t(0xEE ^ i);
    Write(early);
    const HANDLE written = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, event);
    if (written == nullptr || !::SetEvent(written))
        return 7;
    ::CloseHandle(written);
    probe::Request request{};
    while (ReadWhole({reinterpret_cast<std::uint8_t*>(&request), sizeof request})) {
        const probe::Answer answer = Inspect(request);
        Write({reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer});
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : probe::answers;
    if (mode == probe::answersEarly && argc > 3)
        return AnswerEarly(std::wcstoul(argv[2], nullptr, 10), argv[3]);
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

    probe::Answer answer = Inspect(request);
    if (mode == probe::opensTarget)
        answer.opening = Open(request.target);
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

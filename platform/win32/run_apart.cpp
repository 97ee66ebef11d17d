// The exchanges of a process that may set the clock, run in chronex-sync.exe under a restricted
// token: one child for the process's life, so that what it keeps between exchanges (the NTS
// cookies and their keys) never reaches this process.
#include "platform/system.h"
#include "program_file.h"
#include "restricted_child.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace sys {
namespace {

// chronex-sync.exe in this program's own folder: never a program found by a search.
Result CommandProgram(std::wstring& program) {
    std::wstring path;
    if (const Result found = ProgramFile(path); !found)
        return found;
    program = path.substr(0, path.rfind(L'\\') + 1) + L"chronex-sync.exe";
    return {};
}

// The child, and one exchange with it at a time.
struct Apart {
    std::mutex mutex;
    RestrictedChild child;
};

Apart& TheApart() {
    static Apart apart; // its child is ended with the process
    return apart;
}

Result StartChild(RestrictedChild& child, std::size_t requestSize) {
    std::wstring program;
    if (const Result found = CommandProgram(program); !found)
        return found;
    const std::string option(apartOption);
    return child.Start(program, std::wstring(option.begin(), option.end()),
                       DWORD(std::min<std::size_t>(requestSize, MAXDWORD)));
}

} // namespace

// The call is the child's own: chronex-sync.exe serves it by the request's kind.
Result RunApart(ApartCall, std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                std::uint32_t timeLimitMs) {
    Apart& apart = TheApart();
    const std::lock_guard<std::mutex> lock(apart.mutex);
    if (!apart.child.Running()) {
        if (const Result started = StartChild(apart.child, request.size()); !started)
            return started;
    }
    return apart.child.Ask(request, answer, timeLimitMs);
}

} // namespace sys

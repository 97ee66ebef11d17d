#include "restricted_child.h"

#include "last_error.h"
#include "owned_handle.h"
#include "restricted_token.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace sys {
namespace {

// The two ends of an anonymous pipe.
struct Pipe {
    OwnedHandle read;
    OwnedHandle write;
};

// A pipe of which only the child's end may be inherited. size: the bytes it holds unread, so
// that a request of that size is written without waiting for the child.
Result MakePipe(Pipe& pipe, bool childReads, DWORD size) {
    if (!::CreatePipe(pipe.read.put(), pipe.write.put(), nullptr, size))
        return LastError();
    const HANDLE childEnd = childReads ? pipe.read.get() : pipe.write.get();
    return Done(::SetHandleInformation(childEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
}

// The program's name, quoted, is its own first argument.
std::wstring CommandLine(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    if (!arguments.empty())
        line += L" " + arguments;
    return line;
}

Result Start(HANDLE token, const std::wstring& program, const std::wstring& arguments, HANDLE input,
             HANDLE output, PROCESS_INFORMATION& process) {
    // These two alone are inherited, whatever else of this process is inheritable.
    std::array<HANDLE, 2> inherited{input, output};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size); // asks the size only
    std::vector<std::uint8_t> storage(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
        return LastError();

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.lpAttributeList = list;
    std::wstring commandLine = CommandLine(program, arguments);
    const Result started =
        Done(::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         inherited.data(), sizeof inherited, nullptr, nullptr) &&
             ::CreateProcessAsUserW(token, program.c_str(), commandLine.data(), nullptr, nullptr,
                                    TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                    nullptr, &startup.StartupInfo, &process));
    ::DeleteProcThreadAttributeList(list);
    return started;
}

// What the thread pool's wait on the child shares with the exchange.
struct TimeLimit {
    HANDLE child;
    std::atomic<bool> reached{false};
};

// Called once: when the child has ended, or at its time limit, when it is ended.
void CALLBACK OnTimeLimit(void* context, BOOLEAN timedOut) {
    if (!timedOut)
        return;
    auto* limit = static_cast<TimeLimit*>(context);
    limit->reached = true;
    ::TerminateProcess(limit->child, err::timedOut);
}

DWORD Chunk(std::size_t size) {
    return DWORD(std::min<std::size_t>(size, MAXDWORD));
}

bool ChildsEnd(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA;
}

// A pipe that the child has closed, or ended with, makes the exchange short.
Error PipeFailure() {
    const DWORD error = ::GetLastError();
    return ChildsEnd(error) ? Error(err::invalidData) : error;
}

// Moves all the bytes through the pipe by as many calls as it takes.
template <typename Bytes, typename Call> Result Whole(Bytes bytes, Call call) {
    while (!bytes.empty()) {
        DWORD moved = 0;
        if (!call(bytes.data(), Chunk(bytes.size()), &moved))
            return PipeFailure();
        bytes = bytes.subspan(moved);
    }
    return {};
}

Result WriteWhole(HANDLE pipe, std::span<const std::uint8_t> bytes) {
    return Whole(bytes, [pipe](const std::uint8_t* data, DWORD size, DWORD* moved) {
        return ::WriteFile(pipe, data, size, moved, nullptr);
    });
}

Result ReadWhole(HANDLE pipe, std::span<std::uint8_t> bytes) {
    return Whole(bytes, [pipe](std::uint8_t* data, DWORD size, DWORD* moved) {
        return ::ReadFile(pipe, data, size, moved, nullptr);
    });
}

// After the answer the child's output must end: a byte more makes an answer of another size.
Result ExpectEnd(HANDLE pipe) {
    for (;;) {
        std::uint8_t extra = 0;
        DWORD read = 0;
        if (!::ReadFile(pipe, &extra, 1, &read, nullptr))
            return ChildsEnd(::GetLastError()) ? Result() : Result(LastError());
        if (read != 0)
            return err::invalidData;
    }
}

Result Exchange(Pipe& input, Pipe& output, std::span<const std::uint8_t> request,
                std::span<std::uint8_t> answer) {
    Result done = WriteWhole(input.write.get(), request);
    input.write.Close(); // the request's end
    if (done)
        done = ReadWhole(output.read.get(), answer);
    if (done)
        done = ExpectEnd(output.read.get());
    return done;
}

// The exchange under the time limit, then the child's end, which the limit bounds.
Result Supervise(HANDLE child, Pipe& input, Pipe& output, std::span<const std::uint8_t> request,
                 std::span<std::uint8_t> answer, DWORD timeoutMs, DWORD& exitCode) {
    TimeLimit limit{child};
    HANDLE wait = nullptr;
    Result result = Done(::RegisterWaitForSingleObject(&wait, child, OnTimeLimit, &limit, timeoutMs,
                                                       WT_EXECUTEONLYONCE));
    if (result)
        result = Exchange(input, output, request, answer);
    else
        ::TerminateProcess(child, result.error()); // nothing would bound it
    ::WaitForSingleObject(child, INFINITE);
    if (wait != nullptr)
        ::UnregisterWaitEx(wait, INVALID_HANDLE_VALUE); // and lets a call under way finish
    if (!::GetExitCodeProcess(child, &exitCode) && result)
        result = LastError();
    return limit.reached ? Result(err::timedOut) : result;
}

} // namespace

Result RunRestricted(const std::wstring& program, const std::wstring& arguments,
                     std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                     DWORD timeoutMs, DWORD& exitCode) {
    OwnedHandle token;
    Pipe input;
    Pipe output;
    Result made = MakeRestrictedToken(*token.put());
    if (made)
        made = MakePipe(input, true, Chunk(request.size()));
    if (made)
        made = MakePipe(output, false, 0);
    PROCESS_INFORMATION process{};
    if (made)
        made =
            Start(token.get(), program, arguments, input.read.get(), output.write.get(), process);
    if (!made)
        return made;

    OwnedHandle child(process.hProcess);
    ::CloseHandle(process.hThread); // not needed
    // The child holds its ends now: with these copies closed, its end is the pipes' end.
    input.read.Close();
    output.write.Close();
    return Supervise(child.get(), input, output, request, answer, timeoutMs, exitCode);
}

} // namespace sys

#include "restricted_child.h"

#include "last_error.h"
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
// that a request of that size is written without waiting for the child. An anonymous pipe has
// no name to open it by on current Windows, but has had one before (and has under Wine): the
// child's security keeps the user's other processes out of it either way.
Result MakePipe(Pipe& pipe, bool childReads, DWORD size, ChildObjectSecurity& security) {
    if (!::CreatePipe(pipe.read.put(), pipe.write.put(), security.Attributes(), size))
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

// The child's process and first thread take the child's security, not the token's defaults,
// which would let the user's other processes open them; this process's handles to them have
// every access all the same.
Result StartProcess(HANDLE token, const std::wstring& program, const std::wstring& arguments,
                    HANDLE input, HANDLE output, ChildObjectSecurity& security,
                    PROCESS_INFORMATION& process) {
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
             ::CreateProcessAsUserW(token, program.c_str(), commandLine.data(),
                                    security.Attributes(), security.Attributes(), TRUE,
                                    CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                    nullptr, &startup.StartupInfo, &process));
    ::DeleteProcThreadAttributeList(list);
    return started;
}

// The thread pool's wait on the child: at the time limit, a child that has not ended by then is
// ended, with err::timedOut as its status.
class TimeLimit {
public:
    TimeLimit(HANDLE child, DWORD timeoutMs) : m_child(child) {
        if (!::RegisterWaitForSingleObject(&m_wait, child, OnTimeLimit, this, timeoutMs,
                                           WT_EXECUTEONLYONCE)) {
            m_registered = LastError();
            m_wait = nullptr;
        }
    }
    ~TimeLimit() { Stop(); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    Result Registered() const { return m_registered; }
    // No later than this the limit is off; a call under way finishes first.
    void Stop() {
        if (m_wait != nullptr)
            ::UnregisterWaitEx(m_wait, INVALID_HANDLE_VALUE);
        m_wait = nullptr;
    }
    bool Reached() const { return m_reached; }

private:
    // Called once: when the child has ended, or at the time limit.
    static void CALLBACK OnTimeLimit(void* context, BOOLEAN timedOut) {
        if (!timedOut)
            return;
        auto* limit = static_cast<TimeLimit*>(context);
        limit->m_reached = true;
        ::TerminateProcess(limit->m_child, err::timedOut);
    }

    HANDLE m_child;
    HANDLE m_wait = nullptr;
    Result m_registered;
    std::atomic<bool> m_reached{false};
};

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

// What the child wrote before its request was written is no answer to it: read and dropped.
Result DropWaiting(HANDLE pipe) {
    for (;;) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr))
            return PipeFailure();
        if (waiting == 0)
            return {};
        std::array<std::uint8_t, 512> dropped;
        DWORD read = 0;
        if (!::ReadFile(pipe, dropped.data(), std::min<DWORD>(waiting, dropped.size()), &read,
                        nullptr))
            return PipeFailure();
    }
}

// Nothing may follow an answer before the next request.
Result NothingMore(HANDLE pipe) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr))
        return PipeFailure();
    return waiting == 0 ? Result() : Result(err::invalidData);
}

} // namespace

Result RestrictedChild::Start(const std::wstring& program, const std::wstring& arguments,
                              DWORD requestSize) {
    End();
    OwnedHandle token;
    ChildObjectSecurity security;
    Pipe input;
    Pipe output;
    Result made = MakeRestrictedToken(*token.put());
    if (made)
        made = security.Make();
    if (made)
        made = MakePipe(input, true, requestSize, security);
    if (made)
        made = MakePipe(output, false, 0, security);
    PROCESS_INFORMATION process{};
    if (made)
        made = StartProcess(token.get(), program, arguments, input.read.get(), output.write.get(),
                            security, process);
    if (!made)
        return made;
    *m_process.put() = process.hProcess;
    ::CloseHandle(process.hThread); // not needed
    // The child holds its ends now: with these copies closed, its end is the pipes' end.
    *m_input.put() = input.write.release();
    *m_output.put() = output.read.release();
    return {};
}

Result RestrictedChild::Ask(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                            DWORD timeoutMs) {
    if (!Running())
        return err::invalidData;
    TimeLimit limit(m_process.get(), timeoutMs);
    Result done = limit.Registered();
    if (done)
        done = DropWaiting(m_output.get());
    if (done)
        done = WriteWhole(m_input.get(), request);
    if (done)
        done = ReadWhole(m_output.get(), answer);
    if (done)
        done = NothingMore(m_output.get());
    limit.Stop();
    if (limit.Reached())
        done = err::timedOut;
    if (!done)
        End();
    return done;
}

Result RestrictedChild::AskOnce(std::span<const std::uint8_t> request,
                                std::span<std::uint8_t> answer, DWORD timeoutMs, DWORD& exitCode) {
    if (!Running())
        return err::invalidData;
    const HANDLE child = m_process.get();
    TimeLimit limit(child, timeoutMs);
    Result done = limit.Registered();
    if (done) {
        done = DropWaiting(m_output.get());
        if (done)
            done = WriteWhole(m_input.get(), request);
        m_input.Close(); // the request's end
        if (done)
            done = ReadWhole(m_output.get(), answer);
        if (done)
            done = ExpectEnd(m_output.get());
    } else {
        ::TerminateProcess(child, done.error()); // nothing would bound it
    }
    ::WaitForSingleObject(child, INFINITE);
    limit.Stop();
    if (!::GetExitCodeProcess(child, &exitCode) && done)
        done = LastError();
    End();
    return limit.Reached() ? Result(err::timedOut) : done;
}

void RestrictedChild::End() {
    if (Running()) {
        ::TerminateProcess(m_process.get(), ERROR_PROCESS_ABORTED); // if still running
        ::WaitForSingleObject(m_process.get(), INFINITE);
    }
    m_process.Close();
    m_input.Close();
    m_output.Close();
}

Result RunRestricted(const std::wstring& program, const std::wstring& arguments,
                     std::span<const std::uint8_t> request, std::span<std::uint8_t> answer,
                     DWORD timeoutMs, DWORD& exitCode) {
    RestrictedChild child;
    if (const Result started = child.Start(program, arguments, Chunk(request.size())); !started)
        return started;
    return child.AskOnce(request, answer, timeoutMs, exitCode);
}

} // namespace sys

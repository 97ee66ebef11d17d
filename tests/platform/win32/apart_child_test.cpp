// The exchanges of the programs that may set the clock, run in chronex-sync.exe under a
// restricted token: the dialog's, from this process as Chronex.exe makes them, and those of
// chronex-sync.exe's own synchronisation. While each waits on a server that never answers, the
// process that runs the exchange is found and its token read. Then the dialog's next exchange,
// with chronyd (tests/wine/with-chronyd), goes to the same child, and the clock is set from its
// answer (under Wine, without the right: the set-failure text). Windows' behaviour is asserted;
// where Wine lacks a part of it, the test says so.
#include "scripted_server.h"
#include "sync/dialog_exchange.h"
#include "sync/status_text.h"
#include "token_facts.h"
#include "wine.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tlhelp32.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous for a busy 2-core machine, where a Wine process may take seconds to start.
constexpr auto aLongWait = 60s;

std::wstring Beside(const wchar_t* name) {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

struct Process {
    DWORD id;
    std::wstring file;
};

// The copies of chronex-sync.exe that the given process started and that still run.
std::vector<Process> ChildrenOf(DWORD parent) {
    std::vector<Process> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent &&
            std::wstring(entry.szExeFile) == L"chronex-sync.exe")
            children.push_back({entry.th32ProcessID, entry.szExeFile});
    }
    ::CloseHandle(snapshot);
    return children;
}

TokenFacts FactsOf(DWORD process) {
    TokenFacts facts{};
    const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    HANDLE token = nullptr;
    if (handle == nullptr || !::OpenProcessToken(handle, TOKEN_QUERY, &token)) {
        facts.error = ::GetLastError();
    } else {
        facts = ReadTokenFacts(token);
        ::CloseHandle(token);
    }
    if (handle != nullptr)
        ::CloseHandle(handle);
    return facts;
}

// Waits until the server has the number of requests: the exchange is then under way.
bool RequestsCame(const ScriptedServer& server, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + aLongWait;
    while (server.Requests().size() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// What a process that runs the exchanges must show: no privilege but traversal, and the
// Administrators group for denying access only; low integrity on Windows.
void ExpectRestricted(const TokenFacts& facts) {
    ASSERT_EQ(0u, facts.error) << "its token could not be read";
    EXPECT_EQ(0u, facts.clockRightHeld);
    EXPECT_EQ(1u, facts.privileges);
    EXPECT_EQ(1u, facts.traversalHeld);
    if (ReadOwnTokenFacts().administratorsPresent) {
        EXPECT_EQ(1u, facts.administratorsPresent);
        EXPECT_EQ(DWORD(SE_GROUP_USE_FOR_DENY_ONLY),
                  facts.administratorsAttributes & (SE_GROUP_USE_FOR_DENY_ONLY | SE_GROUP_ENABLED));
    }
    if (!RunningUnderWine()) { // which ignores the integrity level set on a token
        EXPECT_EQ(DWORD(SECURITY_MANDATORY_LOW_RID), facts.integrityRid);
    }
}

// A synchronisation's status once the answer came back with the server's time, the same as
// ours: the clock set. Under Wine, without the right, the set-failure text, or success where Wine
// finds the time in the same second and leaves the clock alone. Never a failure to retrieve it.
void ExpectSetFromTheAnswer(const std::wstring& status) {
    const bool set = IsSuccessText(status);
    EXPECT_TRUE(set || (RunningUnderWine() && status == SetFailureText()))
        << std::string(status.begin(), status.end());
}

class ApartChildTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork()); }
};

// A server that reads each request and never answers.
std::optional<Datagram> Silence(const Datagram&) {
    return std::nullopt;
}

std::wstring Widened(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

TEST_F(ApartChildTest, TheDialogsExchangesRunInOneRestrictedChild) {
    const ScriptedServer silent("127.0.2.61", Silence);
    auto status = std::async(std::launch::async,
                             [] { return SynchroniseFromDialog(L"127.0.2.61", false, false); });
    ASSERT_TRUE(RequestsCame(silent, 1));
    const std::vector<Process> children = ChildrenOf(::GetCurrentProcessId());
    ASSERT_EQ(1u, children.size());
    ExpectRestricted(FactsOf(children[0].id));
    ASSERT_EQ(std::future_status::ready, status.wait_for(aLongWait));
    EXPECT_EQ(RetrieveFailureText(err::timedOut), status.get());

    const char* chrony = std::getenv("CHRONEX_CHRONY_SERVER");
    ASSERT_NE(nullptr, chrony) << "run under tests/wine/with-chronyd";
    ExpectSetFromTheAnswer(SynchroniseFromDialog(Widened(chrony), false, false));
    const std::vector<Process> after = ChildrenOf(::GetCurrentProcessId());
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(children[0].id, after[0].id) << "the child is kept for the next exchange";
}

// The kiss code comes back from the child with the refusal, for the dialog to heed.
TEST_F(ApartChildTest, TheChildsRefusalCarriesTheServersKissCode) {
    const ScriptedServer deny("127.0.2.39",
                              [](const Datagram& request) { return KissReply(request, "DENY"); });
    KissCode kiss = KissCode::none;
    EXPECT_EQ(RetrieveFailureText(13), SynchroniseFromDialog(L"127.0.2.39", false, false, &kiss));
    EXPECT_EQ(KissCode::deny, kiss);
    EXPECT_EQ(1u, deny.Requests().size());
}

TEST_F(ApartChildTest, ChronexSyncExeKeepsTheRightAndItsChildRunsTheExchange) {
    const ScriptedServer silent("127.0.2.62", Silence);
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&outputRead, &outputWrite, &inheritable, 0));
    ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION program{};
    const std::wstring file = Beside(L"chronex-sync.exe");
    std::wstring commandLine = L"\"" + file + L"\" 127.0.2.62";
    ASSERT_TRUE(::CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &program));
    ::CloseHandle(outputWrite);

    ASSERT_TRUE(RequestsCame(silent, 1));
    const TokenFacts own = FactsOf(program.dwProcessId);
    ASSERT_EQ(0u, own.error);
    EXPECT_EQ(ReadOwnTokenFacts().clockRightHeld, own.clockRightHeld)
        << "the program keeps the right it was started with";
    const std::vector<Process> children = ChildrenOf(program.dwProcessId);
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(L"chronex-sync.exe", children[0].file);
    ExpectRestricted(FactsOf(children[0].id));

    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(outputRead, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(program.hProcess, 60000));
    DWORD exitCode = 0;
    ::GetExitCodeProcess(program.hProcess, &exitCode);
    ::CloseHandle(outputRead);
    ::CloseHandle(program.hThread);
    ::CloseHandle(program.hProcess);
    EXPECT_EQ(1u, exitCode);
    EXPECT_EQ("Failed to retreive time from NTP server, GetLastError returned 10060\r\n"
              "(no reply within 5 seconds)\r\n",
              output);
}

} // namespace

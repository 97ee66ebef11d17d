// A program started under a restricted token and one fixed-size exchange with it, against the
// probe program beside these tests (restricted_child_probe.cpp), which answers with what its
// own token shows. Windows' behaviour is asserted; where Wine lacks a part of it, the test says
// what and skips, naming what Windows shows.
#include "restricted_child.h"
#include "restricted_child_probe.h"
#include "restricted_token.h"
#include "wine.h"

#include <aclapi.h>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sddl.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An exit status no probe gives, to see whether one was set.
constexpr DWORD noStatus = 0xDEADBEEF;

// Generous for a busy 2-core machine, where a Wine process may take seconds to start.
constexpr DWORD aLongLimit = 60000;

std::wstring ProbeProgram() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"restricted_child_probe.exe";
}

probe::Request MakeRequest(HANDLE handle, DWORD target = 0) {
    probe::Request request{};
    request.handle = reinterpret_cast<std::uintptr_t>(handle);
    request.target = target;
    for (std::size_t i = 0; i < sizeof request.echo; ++i)
        request.echo[i] = std::uint8_t(0xA5 ^ (i * 37));
    return request;
}

struct ProbeRun {
    probe::Request request{};
    sys::Result result;
    DWORD exitCode = noStatus;
    probe::Answer answer{};
    Clock::duration took{};
};

ProbeRun RunProbe(const std::wstring& program, const std::wstring& mode, DWORD timeoutMs,
                  HANDLE handle = nullptr, DWORD target = 0) {
    ProbeRun run;
    run.request = MakeRequest(handle, target);
    const Clock::time_point start = Clock::now();
    run.result = sys::RunRestricted(
        program, mode, {reinterpret_cast<const std::uint8_t*>(&run.request), sizeof run.request},
        {reinterpret_cast<std::uint8_t*>(&run.answer), sizeof run.answer}, timeoutMs, run.exitCode);
    run.took = Clock::now() - start;
    return run;
}

// The probe's answer, run once for the tests that read it.
const ProbeRun& Answered() {
    static const ProbeRun run = RunProbe(ProbeProgram(), probe::answers, aLongLimit);
    return run;
}

TEST(RestrictedChildTest, TheRequestReachesTheChildAndTheWholeAnswerComesBack) {
    const ProbeRun& run = Answered();
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(0, std::memcmp(&run.request, &run.answer.request, sizeof run.request));
    // It returns once the child has ended, not at the time limit.
    EXPECT_LT(run.took, std::chrono::milliseconds(aLongLimit / 2));
}

TEST(RestrictedChildTest, NoOtherInheritableHandleReachesTheChild) {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    ASSERT_TRUE(::SetHandleInformation(event, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    const ProbeRun run = RunProbe(ProbeProgram(), probe::answers, aLongLimit, event);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(0u, run.answer.handleSignaled);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), ::WaitForSingleObject(event, 0));
    ::CloseHandle(event);
}

TEST(RestrictedChildTest, TheChildHoldsNoPrivilegeButTraversal) {
    const TokenFacts& child = Answered().answer.token;
    ASSERT_TRUE(Answered().result) << Answered().result.error();
    ASSERT_EQ(0u, child.error) << "the child could not read its own token";
    EXPECT_EQ(0u, child.clockRightHeld);
    // SeChangeNotifyPrivilege alone, as it was (enabled): what DISABLE_MAX_PRIVILEGE leaves on
    // Windows, and the list of the others deleted under Wine, which ignores the flag.
    EXPECT_EQ(1u, child.privileges);
    EXPECT_EQ(1u, child.traversalHeld);
    EXPECT_LE(child.enabledPrivileges, 1u);
}

TEST(RestrictedChildTest, TheAdministratorsGroupServesTheChildForDenyingOnly) {
    const TokenFacts parent = ReadOwnTokenFacts();
    ASSERT_EQ(0u, parent.error);
    if (!parent.administratorsPresent)
        GTEST_SKIP() << "this account is no member of the Administrators group";
    const TokenFacts& child = Answered().answer.token;
    ASSERT_TRUE(Answered().result) << Answered().result.error();
    ASSERT_EQ(1u, child.administratorsPresent);
    EXPECT_EQ(DWORD(SE_GROUP_USE_FOR_DENY_ONLY),
              child.administratorsAttributes & (SE_GROUP_USE_FOR_DENY_ONLY | SE_GROUP_ENABLED));
}

TEST(RestrictedChildTest, TheChildRunsAtLowIntegrity) {
    const TokenFacts& child = Answered().answer.token;
    ASSERT_TRUE(Answered().result) << Answered().result.error();
    if (RunningUnderWine() && child.integrityRid != SECURITY_MANDATORY_LOW_RID)
        GTEST_SKIP() << "Wine ignores the integrity level set on a token (the child shows 0x"
                     << std::hex << child.integrityRid
                     << "); Windows shows 0x1000, SECURITY_MANDATORY_LOW_RID";
    EXPECT_EQ(DWORD(SECURITY_MANDATORY_LOW_RID), child.integrityRid);
}

TEST(RestrictedChildTest, AChildThatDoesNotAnswerWholeFailsWithItsStatus) {
    const struct {
        const wchar_t* mode;
        DWORD status;
    } cases[] = {
        {probe::quits, 3},
        {probe::endsUnread, 4},
        {probe::answersHalf, 5},
        {probe::answersMore, 6},
    };
    for (const auto& c : cases) {
        const ProbeRun run = RunProbe(ProbeProgram(), c.mode, aLongLimit);
        EXPECT_EQ(err::invalidData, run.result.error()) << c.mode;
        EXPECT_EQ(c.status, run.exitCode) << c.mode;
    }
}

TEST(RestrictedChildTest, AChildThatDoesNotEndIsEndedAtTheTimeLimit) {
    constexpr DWORD limit = 2000;
    for (const wchar_t* mode : {probe::staysSilent, probe::answersThenStays}) {
        const ProbeRun run = RunProbe(ProbeProgram(), mode, limit);
        EXPECT_EQ(err::timedOut, run.result.error()) << mode;
        EXPECT_EQ(DWORD(err::timedOut), run.exitCode) << mode;
        EXPECT_GE(run.took, std::chrono::milliseconds(limit)) << mode;
        // Well before the probe's minute would end it.
        EXPECT_LT(run.took, std::chrono::milliseconds(limit) + 20s) << mode;
    }
}

// A child kept for several requests: the probe answers its first and never reads another, so
// the second is not answered, and the child is ended at the time limit.
TEST(RestrictedChildTest, AKeptChildThatStopsAnsweringIsEndedAtTheTimeLimit) {
    sys::RestrictedChild child;
    const probe::Request request = MakeRequest(nullptr);
    const std::span requestBytes(reinterpret_cast<const std::uint8_t*>(&request), sizeof request);
    probe::Answer answer{};
    const std::span answerBytes(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer);
    ASSERT_TRUE(child.Start(ProbeProgram(), probe::answersThenStays, sizeof request));
    const sys::Result first = child.Ask(requestBytes, answerBytes, aLongLimit);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(0, std::memcmp(&request, &answer.request, sizeof request));
    EXPECT_TRUE(child.Running());

    constexpr DWORD limit = 2000;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(err::timedOut, child.Ask(requestBytes, answerBytes, limit).error());
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(limit));
    EXPECT_LT(took, std::chrono::milliseconds(limit) + 20s); // well before the probe's minute
    EXPECT_FALSE(child.Running());
}

// The child's token, as the user's other processes hold one in what counts here: the user's
// SID, the Administrators group for denying only (as outside an elevated prompt).
struct RestrictedTokens {
    HANDLE primary = nullptr;
    HANDLE impersonation = nullptr; // for AccessCheck
    RestrictedTokens() {
        if (sys::MakeRestrictedToken(primary) &&
            !::DuplicateToken(primary, SecurityIdentification, &impersonation))
            impersonation = nullptr;
    }
    ~RestrictedTokens() {
        for (const HANDLE token : {primary, impersonation}) {
            if (token != nullptr)
                ::CloseHandle(token);
        }
    }
};

std::vector<DWORD> UserSid() {
    HANDLE token = nullptr;
    std::vector<DWORD> record(256);
    DWORD size = 0;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const BOOL read = ::GetTokenInformation(token, TokenUser, record.data(),
                                            DWORD(record.size() * sizeof(DWORD)), &size);
    ::CloseHandle(token);
    if (!read)
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(record.data())->User.Sid;
    std::vector<DWORD> copy(::GetLengthSid(sid) / sizeof(DWORD) + 1);
    ::CopySid(DWORD(copy.size() * sizeof(DWORD)), copy.data(), sid);
    return copy;
}

// What the DACL's allowing entries grant the SID, by itself.
DWORD GrantedTo(const ACL* dacl, PSID sid) {
    DWORD granted = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(dacl), i, &entry))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid))
            granted |= allowed->Mask;
    }
    return granted;
}

// A child under the restricted token, as RunApart keeps one, and another process of the same
// user (the probe, under the same kind of token) trying to open it to write into it.
TEST(RestrictedChildTest, TheUsersOtherProcessesCannotOpenTheChild) {
    sys::RestrictedChild child;
    const probe::Request request = MakeRequest(nullptr);
    probe::Answer answer{};
    ASSERT_TRUE(child.Start(ProbeProgram(), probe::answersThenStays, sizeof request));
    // Once it has answered, its loader has started the threads it starts itself too.
    ASSERT_TRUE(child.Ask({reinterpret_cast<const std::uint8_t*>(&request), sizeof request},
                          {reinterpret_cast<std::uint8_t*>(&answer), sizeof answer}, aLongLimit));

    std::vector<DWORD> user = UserSid();
    ASSERT_FALSE(user.empty());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ACL* dacl = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS),
              ::GetSecurityInfo(child.Process(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &dacl, nullptr, &descriptor));
    ASSERT_NE(nullptr, dacl) << "no DACL: every process may open the child";
    EXPECT_EQ(0u, GrantedTo(dacl, user.data())) << "an entry grants the user";
    ::LocalFree(descriptor);

    const ProbeRun opener = RunProbe(ProbeProgram(), probe::opensTarget, aLongLimit, nullptr,
                                     ::GetProcessId(child.Process()));
    ASSERT_TRUE(opener.result) << opener.result.error();
    const probe::Opening& opened = opener.answer.opening;
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), opened.forWriting);
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), opened.forAll);
    ASSERT_GT(opened.threads, 0u) << "the probe saw no thread of the child";
    EXPECT_EQ(0u, opened.threadsOpened) << "of " << opened.threads;
    // The user's other processes own the child as it does: but for OWNER RIGHTS they could give
    // themselves the rest. Wine gives an owner WRITE_DAC whatever that entry says.
    if (RunningUnderWine() && opened.forDac == 0)
        GTEST_SKIP() << "Wine lets the owner open the child for WRITE_DAC: it passes over the "
                        "DACL's OWNER RIGHTS entry; Windows refuses it with 5, "
                        "ERROR_ACCESS_DENIED";
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), opened.forDac);
}

// A token's record of one kind, in storage aligned for it; empty when it cannot be read.
std::vector<DWORD> Record(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<DWORD> record(size / sizeof(DWORD) + 1);
    if (!::GetTokenInformation(token, kind, record.data(), DWORD(record.size() * sizeof(DWORD)),
                               &size))
        record.clear();
    return record;
}

// What the child makes itself (the threads it starts, say) takes its token's default owner and
// DACL, the generic rights mapped for the kind of object, and the child's low integrity as its
// label, so that the DACL alone decides for the token: the user's other processes may wait on
// it but not write to it, and so the child itself, which holds the same.
TEST(RestrictedChildTest, WhatTheChildMakesIsClosedToWritingByTheUsersOtherProcesses) {
    const RestrictedTokens tokens;
    ASSERT_NE(nullptr, tokens.impersonation);
    std::vector<DWORD> owner = Record(tokens.primary, TokenOwner);
    std::vector<DWORD> defaults = Record(tokens.primary, TokenDefaultDacl);
    ASSERT_FALSE(owner.empty() || defaults.empty());
    const ACL* given = reinterpret_cast<const TOKEN_DEFAULT_DACL*>(defaults.data())->DefaultDacl;
    ASSERT_NE(nullptr, given) << "no default DACL: what the child makes is open to everyone";
    std::vector<DWORD> copy(given->AclSize / sizeof(DWORD) + 1);
    std::memcpy(copy.data(), given, given->AclSize);
    ACL* dacl = reinterpret_cast<ACL*>(copy.data());
    GENERIC_MAPPING thread{STANDARD_RIGHTS_READ | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION,
                           STANDARD_RIGHTS_WRITE | THREAD_SET_CONTEXT | THREAD_SET_INFORMATION |
                               THREAD_SUSPEND_RESUME | THREAD_TERMINATE,
                           STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION,
                           THREAD_ALL_ACCESS};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        ::MapGenericMask(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask, &thread);
    }
    const PSID ownerSid = reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
    SECURITY_DESCRIPTOR made{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&made, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&made, ownerSid, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorGroup(&made, ownerSid, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&made, TRUE, dacl, FALSE));
    alignas(DWORD) BYTE low[SECURITY_MAX_SID_SIZE];
    DWORD lowSize = sizeof low;
    alignas(DWORD)
        BYTE label[sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) + SECURITY_MAX_SID_SIZE];
    auto* sacl = reinterpret_cast<ACL*>(label);
    ASSERT_TRUE(::CreateWellKnownSid(WinLowLabelSid, nullptr, low, &lowSize));
    ASSERT_TRUE(::InitializeAcl(sacl, sizeof label, ACL_REVISION));
    ASSERT_TRUE(::AddMandatoryAce(sacl, ACL_REVISION, 0, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, low));
    ASSERT_TRUE(::SetSecurityDescriptorSacl(&made, TRUE, sacl, FALSE));

    const struct {
        DWORD access;
        bool granted;
        bool wineGrantsIt; // to the owner, passing over OWNER RIGHTS
    } cases[] = {
        {SYNCHRONIZE, true, true},          {THREAD_QUERY_LIMITED_INFORMATION, true, true},
        {THREAD_SET_CONTEXT, false, false}, {THREAD_SUSPEND_RESUME, false, false},
        {THREAD_ALL_ACCESS, false, false},  {WRITE_DAC, false, true},
    };
    for (const auto& c : cases) {
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof privileges;
        DWORD granted = 0;
        BOOL allowed = FALSE;
        ASSERT_TRUE(::AccessCheck(&made, tokens.impersonation, c.access, &thread, &privileges,
                                  &privilegesSize, &granted, &allowed))
            << ::GetLastError();
        EXPECT_EQ(RunningUnderWine() ? c.wineGrantsIt : c.granted, allowed != FALSE)
            << std::hex << c.access;
    }
}

// An event that the probe, at low integrity and without the Administrators group, may set.
HANDLE EventForTheProbe(const std::wstring& name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;GA;;;WD)S:(ML;;NW;;;LW)", SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE event = ::CreateEventW(&attributes, TRUE, FALSE, name.c_str());
    ::LocalFree(descriptor);
    return event;
}

// The probe writes bytes before it reads its first request, and answers the request after: the
// answer taken is that one, whatever the bytes before it were, with Ask (the child kept) and
// with AskOnce (the child's end awaited).
TEST(RestrictedChildTest, WhatTheChildWroteBeforeItsRequestIsNotTheAnswer) {
    const struct {
        std::size_t early;
        const char* what;
    } cases[] = {
        {sizeof(probe::Answer), "a whole answer"},
        {1, "a byte"},
        {2 * sizeof(probe::Answer) + sizeof(probe::Answer) / 2, "two answers and a half"},
    };
    const std::wstring name =
        L"Local\\chronex-probe-early-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE written = EventForTheProbe(name);
    ASSERT_NE(nullptr, written) << ::GetLastError();
    for (const auto& c : cases) {
        for (const bool once : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (once ? ", AskOnce" : ", Ask"));
            ::ResetEvent(written);
            sys::RestrictedChild child;
            const std::wstring arguments =
                std::wstring(probe::answersEarly) + L" " + std::to_wstring(c.early) + L" " + name;
            ASSERT_TRUE(child.Start(ProbeProgram(), arguments, sizeof(probe::Request)));
            // The bytes are all in the pipe before the request is written.
            ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(written, aLongLimit));
            const probe::Request request = MakeRequest(nullptr);
            probe::Answer answer{};
            const std::span requestBytes(reinterpret_cast<const std::uint8_t*>(&request),
                                         sizeof request);
            const std::span answerBytes(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer);
            DWORD exitCode = noStatus;
            const sys::Result result =
                once ? child.AskOnce(requestBytes, answerBytes, aLongLimit, exitCode)
                     : child.Ask(requestBytes, answerBytes, aLongLimit);
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(0, std::memcmp(&request, &answer.request, sizeof request));
            if (once) {
                EXPECT_EQ(0u, exitCode);
            }
            EXPECT_EQ(!once, child.Running());
        }
    }
    ::CloseHandle(written);
}

TEST(RestrictedChildTest, AProgramThatIsNotThereFailsWithTheSystemsNumber) {
    const std::wstring missing = ProbeProgram() + L".missing.exe";
    const ProbeRun run = RunProbe(missing, probe::answers, aLongLimit);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), run.result.error());
    EXPECT_EQ(noStatus, run.exitCode);
}

} // namespace

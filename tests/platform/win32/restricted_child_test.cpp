// A program started under a restricted token and one fixed-size exchange with it, against the
// probe program beside these tests (restricted_child_probe.cpp), which answers with what its
// own token shows. Windows' behaviour is asserted; where Wine lacks a part of it, the test says
// what and skips, naming what Windows shows.
#include "restricted_child.h"
#include "restricted_child_probe.h"
#include "wine.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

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

probe::Request MakeRequest(HANDLE handle) {
    probe::Request request{};
    request.handle = reinterpret_cast<std::uintptr_t>(handle);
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
                  HANDLE handle = nullptr) {
    ProbeRun run;
    run.request = MakeRequest(handle);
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

TEST(RestrictedChildTest, AProgramThatIsNotThereFailsWithTheSystemsNumber) {
    const std::wstring missing = ProbeProgram() + L".missing.exe";
    const ProbeRun run = RunProbe(missing, probe::answers, aLongLimit);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), run.result.error());
    EXPECT_EQ(noStatus, run.exitCode);
}

} // namespace

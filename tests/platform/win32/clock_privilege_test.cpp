// The order of the token and clock calls around setting the clock, with every call scripted:
// nothing here reaches the clock or the process's token.
#include "clock_privilege.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// What the scripted calls answer, and what they saw. Each call is noted under its name only when
// its arguments are the ones the sequence must pass.
struct Script {
    DWORD openError = ERROR_SUCCESS;   // OpenProcessToken fails with it when set
    DWORD lookupError = ERROR_SUCCESS; // the same for LookupPrivilegeValueW
    DWORD raiseError = ERROR_SUCCESS;  // and for raising the privilege
    bool granted = true;               // else raising is accepted with ERROR_NOT_ALL_ASSIGNED
    std::optional<DWORD> clockError{}; // the clock call fails with it even with the right

    bool raised = false;
    Calls calls{};
    DWORD lastErrorAtClockCall = 0xFFFFFFFF;
};

Script* script = nullptr;
int tokenObject;
HANDLE const token = &tokenObject;
constexpr LUID clockRight{25, 0};
constexpr SYSTEMTIME record{2020, 2, 5, 14, 6, 16, 26, 500};

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

BOOL WINAPI OpenToken(HANDLE process, DWORD access, PHANDLE opened) {
    const bool right =
        process == ::GetCurrentProcess() && access == (TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    script->calls.push_back(right ? "OpenProcessToken" : "OpenProcessToken(other arguments)");
    if (script->openError != ERROR_SUCCESS)
        return Fail(script->openError);
    *opened = token;
    return TRUE;
}

BOOL WINAPI LookUp(LPCWSTR system, LPCWSTR name, PLUID luid) {
    const bool right = system == nullptr && std::wstring(name) == SE_SYSTEMTIME_NAME;
    script->calls.push_back(right ? "LookupPrivilegeValueW" : "LookupPrivilegeValueW(other)");
    if (script->lookupError != ERROR_SUCCESS)
        return Fail(script->lookupError);
    *luid = clockRight;
    return TRUE;
}

BOOL WINAPI Adjust(HANDLE handle, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                   PTOKEN_PRIVILEGES previous, PDWORD returned) {
    const LUID_AND_ATTRIBUTES& p = state->Privileges[0];
    const bool right = handle == token && !disableAll && state->PrivilegeCount == 1 &&
                       p.Luid.LowPart == clockRight.LowPart &&
                       p.Luid.HighPart == clockRight.HighPart && length == 0 &&
                       previous == nullptr && returned == nullptr;
    const bool raise = p.Attributes == SE_PRIVILEGE_ENABLED;
    const bool lower = p.Attributes == 0;
    script->calls.push_back(!right  ? "adjust(other arguments)"
                            : raise ? "raise"
                            : lower ? "lower"
                                    : "adjust(other attributes)");
    if (script->raiseError != ERROR_SUCCESS && raise)
        return Fail(script->raiseError);
    script->raised = raise && script->granted;
    ::SetLastError(raise && !script->granted ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetClockTo(const SYSTEMTIME* time) {
    script->lastErrorAtClockCall = ::GetLastError();
    const bool right = std::memcmp(time, &record, sizeof record) == 0;
    script->calls.push_back(right ? "SetSystemTime" : "SetSystemTime(other record)");
    if (script->clockError)
        return Fail(*script->clockError);
    // Without tokens there is no privilege to hold.
    if (!script->raised && script->openError != ERROR_CALL_NOT_IMPLEMENTED)
        return Fail(ERROR_PRIVILEGE_NOT_HELD);
    return TRUE;
}

BOOL WINAPI Close(HANDLE handle) {
    script->calls.push_back(handle == token ? "CloseHandle" : "CloseHandle(other handle)");
    ::SetLastError(ERROR_SUCCESS); // the error that stopped the sequence must be kept before
    return TRUE;
}

constexpr sys::TokenCalls scripted{OpenToken, LookUp, Adjust, SetClockTo, Close};

TEST(SetClockSequenceTest, EveryPathOfTheTokenAndClockCalls) {
    const Calls whole{
        "OpenProcessToken", "LookupPrivilegeValueW", "raise", "SetSystemTime", "lower",
        "CloseHandle"};
    const struct {
        const char* name;
        Script script;
        Calls calls;
        sys::Error result;
    } cases[] = {
        {"set", {}, whole, err::none},
        {"no security tokens",
         {.openError = ERROR_CALL_NOT_IMPLEMENTED},
         {"OpenProcessToken", "SetSystemTime"},
         err::none},
        {"no security tokens, clock refuses",
         {.openError = ERROR_CALL_NOT_IMPLEMENTED, .clockError = ERROR_INVALID_PARAMETER},
         {"OpenProcessToken", "SetSystemTime"},
         err::invalidParameter},
        {"token refused",
         {.openError = ERROR_ACCESS_DENIED},
         {"OpenProcessToken"},
         err::accessDenied},
        {"privilege unknown",
         {.lookupError = ERROR_NO_SUCH_PRIVILEGE},
         {"OpenProcessToken", "LookupPrivilegeValueW", "CloseHandle"},
         ERROR_NO_SUCH_PRIVILEGE},
        {"raising fails",
         {.raiseError = ERROR_ACCESS_DENIED},
         {"OpenProcessToken", "LookupPrivilegeValueW", "raise", "lower", "CloseHandle"},
         err::accessDenied},
        {"raising accepted, not granted", {.granted = false}, whole, err::privilegeNotHeld},
        // A failure must never read as done, even one that leaves no number.
        {"clock fails without a number",
         {.clockError = ERROR_SUCCESS},
         whole,
         err::privilegeNotHeld},
        {"clock refuses the record",
         {.clockError = ERROR_INVALID_PARAMETER},
         whole,
         err::invalidParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = c.script;
        script = &s;
        EXPECT_EQ(c.result, sys::SetClockBy(scripted, record).error());
        EXPECT_EQ(c.calls, s.calls);
        EXPECT_FALSE(s.raised);
    }
    script = nullptr;
}

TEST(SetClockSequenceTest, WithoutTokensTheLastErrorIsClearedBeforeTheClockCall) {
    Script s{.openError = ERROR_CALL_NOT_IMPLEMENTED};
    script = &s;
    EXPECT_TRUE(sys::SetClockBy(scripted, record));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), s.lastErrorAtClockCall);
    script = nullptr;
}

} // namespace

#include "token_facts.h"

#include <vector>

namespace {

// A token's record of one kind, in storage aligned for it; empty when the query fails, whose
// number goes to facts.error unless an earlier one is there.
std::vector<DWORD> Query(HANDLE token, TOKEN_INFORMATION_CLASS kind, TokenFacts& facts) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<DWORD> record(size / sizeof(DWORD) + 1);
    if (::GetTokenInformation(token, kind, record.data(), DWORD(record.size() * sizeof(DWORD)),
                              &size))
        return record;
    if (facts.error == 0)
        facts.error = ::GetLastError();
    return {};
}

bool SameLuid(const LUID& a, const LUID& b) {
    return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}

void ReadPrivileges(HANDLE token, TokenFacts& facts) {
    const std::vector<DWORD> record = Query(token, TokenPrivileges, facts);
    LUID traversal{};
    LUID clock{};
    if (record.empty() || !::LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &traversal) ||
        !::LookupPrivilegeValueW(nullptr, SE_SYSTEMTIME_NAME, &clock))
        return;
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(record.data());
    facts.privileges = held->PrivilegeCount;
    for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& privilege = held->Privileges[i];
        facts.enabledPrivileges += (privilege.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        facts.traversalHeld |= SameLuid(privilege.Luid, traversal);
        facts.clockRightHeld |= SameLuid(privilege.Luid, clock);
    }
}

void ReadAdministrators(HANDLE token, TokenFacts& facts) {
    const std::vector<DWORD> record = Query(token, TokenGroups, facts);
    alignas(DWORD) BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (record.empty() ||
        !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size))
        return;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(record.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (::EqualSid(groups->Groups[i].Sid, administrators)) {
            facts.administratorsPresent = 1;
            facts.administratorsAttributes = groups->Groups[i].Attributes;
        }
    }
}

void ReadIntegrity(HANDLE token, TokenFacts& facts) {
    const std::vector<DWORD> record = Query(token, TokenIntegrityLevel, facts);
    if (record.empty())
        return;
    const PSID label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(record.data())->Label.Sid;
    facts.integrityRid = *::GetSidSubAuthority(label, *::GetSidSubAuthorityCount(label) - 1u);
}

} // namespace

TokenFacts ReadTokenFacts(HANDLE token) {
    TokenFacts facts{};
    ReadPrivileges(token, facts);
    ReadAdministrators(token, facts);
    ReadIntegrity(token, facts);
    return facts;
}

TokenFacts ReadOwnTokenFacts() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        TokenFacts facts{};
        facts.error = ::GetLastError();
        return facts;
    }
    const TokenFacts facts = ReadTokenFacts(token);
    ::CloseHandle(token);
    return facts;
}

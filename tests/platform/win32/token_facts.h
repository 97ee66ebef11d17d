// What a token shows of the restrictions a child of a process that may set the clock runs
// under: read from the parent's own token by the test, and from the child's by the probe.
#pragma once

#include "windows_api.h"

#include <cstdint>

struct TokenFacts {
    std::uint32_t error;             // 0, or the number of the first query that failed
    std::uint32_t privileges;        // held, enabled or not
    std::uint32_t enabledPrivileges; // of those, enabled
    std::uint32_t traversalHeld;     // SeChangeNotifyPrivilege, which DISABLE_MAX_PRIVILEGE keeps
    std::uint32_t clockRightHeld;    // SeSystemtimePrivilege
    std::uint32_t administratorsPresent;
    std::uint32_t administratorsAttributes; // SE_GROUP_* of the Administrators group
    std::uint32_t integrityRid;             // SECURITY_MANDATORY_*_RID; 0 when unread
};

TokenFacts ReadTokenFacts(HANDLE token);

// The facts of this process's own token; error set when it cannot be opened.
TokenFacts ReadOwnTokenFacts();

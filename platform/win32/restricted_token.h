// The token for a child process that reads the network on behalf of a process that may set the
// clock: a restricted version of this process's own, so that starting the child with it needs
// no privilege; and the security of the objects made for that child.
#pragma once

#include "platform/result.h"
#include "windows_api.h"

#include <vector>

namespace sys {

// A primary token made from this process's: every privilege removed but the one to traverse
// folders (DISABLE_MAX_PRIVILEGE), the Administrators group for denying access only, and low
// integrity. What the child makes (its threads, say) the system and the Administrators group
// may open; its user, and so the user's other processes, to read and to wait on only. On
// success the caller owns token and closes it; on failure it is left as it was and the number
// is that of the call that failed.
Result MakeRestrictedToken(HANDLE& token);

// A security descriptor for what this process makes for the child: its process and thread
// objects and the pipes it is handed. The system and the Administrators group may open them; the
// user's other processes, which hold the user's SID as the child does, nothing, not even as
// their owner, whom OWNER RIGHTS leave reading the descriptor alone. So none of them may write
// into the child or its pipes and have the answer taken as the child's. The handles that making
// them gives this process, and the pipe ends the child inherits, keep their access whatever the
// descriptor says. Not inheritable.
class ChildObjectSecurity {
public:
    ChildObjectSecurity() = default;
    ChildObjectSecurity(const ChildObjectSecurity&) = delete;
    ChildObjectSecurity& operator=(const ChildObjectSecurity&) = delete;

    Result Make();
    // Valid once Make has succeeded, for as long as this lives.
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

private:
    std::vector<DWORD> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

} // namespace sys

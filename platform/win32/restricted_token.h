// The token for a child process that reads the network on behalf of a process that may set the
// clock: a restricted version of this process's own, so that starting the child with it needs
// no privilege.
#pragma once

#include "platform/result.h"
#include "windows_api.h"

namespace sys {

// A primary token made from this process's: every privilege removed but the one to traverse
// folders (DISABLE_MAX_PRIVILEGE), the Administrators group for denying access only, and low
// integrity; the objects the child makes are open to its user and to the system alone. On
// success the caller owns token and closes it; on failure it is left as it was and the number
// is that of the call that failed.
Result MakeRestrictedToken(HANDLE& token);

} // namespace sys

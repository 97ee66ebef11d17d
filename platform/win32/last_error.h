// The outcome of a system call that reports failure by its return value and the thread's last
// error, as the Windows files of the platform layer take it.
#pragma once

#include "platform/result.h"
#include "windows_api.h"

namespace sys {

// The number a failed call left; one that leaves none still counts as refused.
inline Error LastError() {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : Error(err::accessDenied);
}

inline Result Done(BOOL succeeded) {
    return succeeded ? Result() : Result(LastError());
}

} // namespace sys

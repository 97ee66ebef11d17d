// The numbers the program reports for what Linux reports: Windows' numbering, which the status
// texts have always shown.
#pragma once

#include "platform/result.h"

// The number for a socket call's errno.
sys::Error ErrorFromErrno(int error);
// The number for getaddrinfo's result (errno for EAI_SYSTEM).
sys::Error ErrorFromLookup(int result, int error);

// Translation of Linux error codes into the platform's error numbers, for the platform layer.
#pragma once

#include "platform.h"

// The WSA number of the same meaning as a socket call's errno.
DWORD WsaErrorFromErrno(int error);
// The WSA number for a getaddrinfo result other than 0.
DWORD WsaErrorFromLookup(int result, int error);

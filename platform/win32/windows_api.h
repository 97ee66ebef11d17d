// The Windows SDK's headers as every Windows file takes them: the lean set, in which windows.h
// leaves out the old winsock.h that clashes with Winsock 2, and without the min and max macros,
// which would break std::min and std::max.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

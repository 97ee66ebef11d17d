// The plain types the dialog layer's operations take, under the names the Windows dialog layer
// gives them, so that app/ reads the same on both.
#pragma once

#include <cstdint>

using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using HANDLE = void*;

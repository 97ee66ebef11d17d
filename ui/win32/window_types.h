// The small types and numbers that the dialog layer's operations take: on Windows the SDK's
// own, plus the few that belong to the class library rather than to the system.
#pragma once

#include "windows_api.h"

#include <commctrl.h>

// The id of controls that the program never addresses.
inline constexpr int IDC_STATIC = -1;

// The Help command, which no dialog handles and the application may.
inline constexpr UINT ID_HELP = 0xE146;

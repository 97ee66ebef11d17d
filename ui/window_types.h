// The small types and numbers that the dialog layer's operations take.
#pragma once

#include "platform.h"

#include <cstdint>

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;
using LPVOID = void*;

struct IconResource;
using HICON = const IconResource*;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The id of controls that the program never addresses.
inline constexpr int IDC_STATIC = -1;

// The Help command, which no dialog handles and the application may.
inline constexpr UINT ID_HELP = 0xE146;

// System commands.
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_CLOSE = 0xF060;

// Menu items.
inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_SEPARATOR = 0x800;

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

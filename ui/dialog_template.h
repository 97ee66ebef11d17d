// A dialog described as data: its window, its font and its controls, with positions and sizes
// in dialog units. The dialog layer builds the widgets from it.
#pragma once

#include "platform.h"

#include <vector>

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_MODALFRAME = 0x80;

// Control styles.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;

enum class ControlKind { PushButton, CheckBox, Static, Icon, ComboBox };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const wchar_t* text;
    int image; // an icon control's icon resource
    int x, y, width, height;
    DWORD style;
    std::vector<const char*> initData; // list entries of a combo box, single-byte strings
};

struct DialogTemplate {
    int id;
    const wchar_t* caption;
    int width, height;
    const wchar_t* fontName;
    int pointSize;
    int weight;
    int charSet;
    DWORD style;
    DWORD exStyle;
    std::vector<ControlTemplate> controls; // in tab order
};

// A menu of the system's, such as a window's system menu.
#pragma once

#include "window_types.h"

#include <string>

class CMenu {
public:
    HMENU m_hMenu = nullptr;

    // MF_STRING with a command id and text, or MF_SEPARATOR.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::wstring& text = {});
};

// The control classes a dialog may use. Qt's widgets need no registration, so this only
// checks what it is asked for.
#pragma once

#include "basic_types.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

// Buttons, edit and static fields, list and combo boxes, and the other classes of the
// first common-controls set.
inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF;

// FALSE for a wrong size or classes not offered here.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

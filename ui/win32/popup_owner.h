// The owner of a window that opens on its own, such as a message box or the About box.
#pragma once

#include "window_types.h"

// The main window's last active pop-up (an open About box, say), else the main window: the new
// window keeps them from being used until it is dismissed. Without a main window, the window
// active now; nullptr if there is none.
HWND PopupOwner();

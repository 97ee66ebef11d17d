// A control's text as another process reads it, for the tests that drive an installer's
// windows.
#pragma once

#include <windows.h>

#include <string>

// Asked of the control itself: GetWindowText gives only the name the system keeps for a
// window of another process, not an edit field's or a rich edit's text. Empty if the control
// does not answer within 5 s.
std::wstring TextOf(HWND window);

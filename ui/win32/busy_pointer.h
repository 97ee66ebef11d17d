// The busy pointer over one window and its controls while work runs for it. The windows it
// owns, such as its message boxes, keep their own pointers.
#pragma once

#include "window_types.h"

class BusyPointer {
public:
    void Show(HWND window);
    void Hide();
    bool Shown() const { return m_window != nullptr; }

    // The window's WM_SETCURSOR: TRUE when it set the busy pointer for window.
    static BOOL SetCursorFor(HWND window);
    // The window's WM_DESTROY: its mark goes with it, even while work still runs for it (the
    // system frees no property of a destroyed window).
    static void Forget(HWND window);

private:
    HWND m_window = nullptr;
};

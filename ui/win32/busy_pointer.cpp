#include "busy_pointer.h"

namespace {

// Marks a window whose controls show the busy pointer.
constexpr const wchar_t* busyProperty = L"Chronex.BusyPointer";

// The pointer is set anew where it is now, as if the mouse had moved.
void RefreshPointer(HWND window) {
    POINT position;
    if (!GetCursorPos(&position))
        return;
    const HWND under = WindowFromPoint(position);
    if (under == window || IsChild(window, under))
        SendMessageW(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

} // namespace

void BusyPointer::Show(HWND window) {
    if (window == nullptr || Shown())
        return;
    m_window = window;
    SetPropW(window, busyProperty, HANDLE(1));
    RefreshPointer(window);
}

void BusyPointer::Hide() {
    if (!Shown())
        return;
    RemovePropW(m_window, busyProperty);
    RefreshPointer(m_window);
    m_window = nullptr;
}

BOOL BusyPointer::SetCursorFor(HWND window) {
    if (GetPropW(window, busyProperty) == nullptr)
        return FALSE;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
}

void BusyPointer::Forget(HWND window) {
    RemovePropW(window, busyProperty);
}

// The busy pointer over the dialog and its controls while a synchronisation runs, and their own
// pointers once it has ended.
#include "dialog_fixture.h"

namespace {

// The pointer that shows once the mouse moves over control: the system asks the control, which
// asks its parents first.
HCURSOR PointerOver(HWND control) {
    SendMessageW(control, WM_SETCURSOR, WPARAM(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

TEST_F(DialogTest, TheBusyPointerShowsOverTheDialogWhileARunWaits) {
    const HCURSOR busy = LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR text = LoadCursorW(nullptr, IDC_IBEAM);
    ScriptedServer server("127.0.2.44", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.44");
    EXPECT_EQ(text, PointerOver(dlg.ServerEdit()));

    Click(IDOK);
    ASSERT_TRUE(Eventually([&] { return PointerOver(dlg.ServerEdit()) == busy; }))
        << "no busy pointer while the run waits";
    EXPECT_EQ(busy, PointerOver(dlg.GetDlgItem(IDOK)));
    EXPECT_EQ(busy, PointerOver(dlg.Window()));

    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(text, PointerOver(dlg.ServerEdit())) << "the field's own pointer comes back";
    EXPECT_NE(busy, PointerOver(dlg.GetDlgItem(IDOK)));
}

// The window's property list must be empty of the program's entries once the window has
// handled WM_DESTROY: the system does not free them.
HWND destroyedWindow = nullptr;
bool busyMarkLeft = false;

LRESULT CALLBACK WatchDestruction(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_NCDESTROY && call->hwnd == destroyedWindow)
        busyMarkLeft = GetPropW(call->hwnd, L"Chronex.BusyPointer") != nullptr;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogTest, TheBusyMarkGoesWithTheWindowClosedDuringARun) {
    ScriptedServer server("127.0.2.44", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.44");
    Click(IDOK);
    ASSERT_TRUE(Eventually(
        [&] { return PointerOver(dlg.ServerEdit()) == LoadCursorW(nullptr, IDC_WAIT); }));
    destroyedWindow = dlg.Window();
    busyMarkLeft = false;
    const HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROC, WatchDestruction, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    dlg.DestroyWindow();
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(IsWindow(destroyedWindow));
    EXPECT_FALSE(busyMarkLeft) << "the busy pointer's property outlived WM_DESTROY";
    server.ReleaseReplies();
}

} // namespace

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

} // namespace

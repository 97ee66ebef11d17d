// The minimised dialog: the icon dragged with it and its painting.
#include "dialog_fixture.h"

namespace {

HICON ProgramIcon() {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

TEST_F(DialogTest, TheMinimisedWindowIsDraggedAsTheProgramsIcon) {
    ASSERT_NE(nullptr, ProgramIcon());
    EXPECT_EQ(ProgramIcon(), HICON(SendMessageW(dlg.Window(), WM_GETICON, ICON_BIG, 0)));
    EXPECT_EQ(ProgramIcon(), HICON(SendMessageW(dlg.Window(), WM_GETICON, ICON_SMALL, 0)));
    SendMessageW(dlg.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Eventually([&] { return IsIconic(dlg.Window()) != FALSE; }));
    EXPECT_EQ(ProgramIcon(), HICON(SendMessageW(dlg.Window(), WM_QUERYDRAGICON, 0, 0)));
}

// Counts the icon background's erasures, which only painting the minimised window asks for.
HHOOK hook = nullptr;
int iconErasures = 0;

LRESULT CALLBACK CountIconErasures(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_ICONERASEBKGND && call->wParam != 0)
        ++iconErasures;
    return CallNextHookEx(hook, code, wParam, lParam);
}

TEST_F(DialogTest, PaintingWhileMinimisedPaintsTheIconAndPaintingAfterDoesNot) {
    hook = SetWindowsHookExW(WH_CALLWNDPROC, CountIconErasures, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    iconErasures = 0;
    SendMessageW(dlg.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Eventually([&] { return IsIconic(dlg.Window()) != FALSE; }));
    // The system keeps no client area for a minimised window today, so it never asks for
    // painting by itself: the request is sent as it would arrive.
    SendMessageW(dlg.Window(), WM_PAINT, 0, 0);
    EXPECT_EQ(1, iconErasures);
    EXPECT_FALSE(GetUpdateRect(dlg.Window(), nullptr, FALSE));

    SendMessageW(dlg.Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(Eventually([&] { return !IsIconic(dlg.Window()); }));
    RedrawWindow(dlg.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    UpdateWindow(dlg.Window());
    EXPECT_FALSE(GetUpdateRect(dlg.Window(), nullptr, FALSE)) << "the dialog was not painted";
    EXPECT_EQ(1, iconErasures);
    EXPECT_TRUE(IsWindowVisible(dlg.GetDlgItem(IDOK)));
    UnhookWindowsHookEx(hook);
}

} // namespace

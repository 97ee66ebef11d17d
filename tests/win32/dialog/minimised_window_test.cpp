// The minimised dialog: the icon dragged with it and its painting.
#include "dialog_fixture.h"

#include <utility>
#include <vector>

namespace {

HICON ProgramIcon() {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// The icon's colour image: its width and its pixels as the screen holds them.
std::pair<int, std::vector<BYTE>> IconImage(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    std::vector<BYTE> pixels(std::size_t(bitmap.bmWidthBytes) * std::size_t(bitmap.bmHeight));
    GetBitmapBits(info.hbmColor, LONG(pixels.size()), pixels.data());
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, pixels};
}

// The title bar's icon is the program icon's own small image, not the large one shrunk.
TEST_F(DialogTest, TheMinimisedWindowIsDraggedAsTheProgramsIcon) {
    ASSERT_NE(nullptr, ProgramIcon());
    EXPECT_EQ(ProgramIcon(), HICON(SendMessageW(dlg.Window(), WM_GETICON, ICON_BIG, 0)));
    const int small = GetSystemMetrics(SM_CXSMICON);
    const HICON ownSmallImage =
        HICON(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                         small, small, LR_DEFAULTCOLOR));
    const auto shown = IconImage(HICON(SendMessageW(dlg.Window(), WM_GETICON, ICON_SMALL, 0)));
    EXPECT_EQ(small, shown.first);
    EXPECT_TRUE(shown.second == IconImage(ownSmallImage).second);
    DestroyIcon(ownSmallImage);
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

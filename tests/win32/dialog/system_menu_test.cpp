// The dialog's system menu: its About item, the About box it opens, and the system's own
// commands.
#include "dialog_fixture.h"

#include "ui/win_app.h"

#include <vector>

namespace {

// The command a choice from the system menu sends.
void ChooseFromSystemMenu(const TestDlg& dlg, WPARAM command) {
    SendMessageW(dlg.Window(), WM_SYSCOMMAND, command, 0);
}

struct WindowWatch {
    const wchar_t* caption;
    std::function<void(HWND)> act;
};
WindowWatch* watch = nullptr;

BOOL CALLBACK FindCaptioned(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || TextOf(window) != watch->caption)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void CALLBACK WatchForWindow(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND window = nullptr;
    if (watch != nullptr)
        EnumThreadWindows(GetCurrentThreadId(), FindCaptioned, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr)
        return;
    KillTimer(nullptr, timer);
    WindowWatch* current = watch;
    watch = nullptr;
    current->act(window);
    delete current;
}

// Runs act on the next window of this thread shown with this caption. A modal dialog runs its
// own message loop, so this watches from a timer inside it.
void WhenShown(const wchar_t* caption, std::function<void(HWND)> act) {
    delete watch;
    watch = new WindowWatch{caption, std::move(act)};
    SetTimer(nullptr, 0, 10, WatchForWindow);
}

BOOL CALLBACK CollectTexts(HWND control, LPARAM texts) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    const bool icon = (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    if ((lstrcmpiW(name, L"Static") == 0 && !icon) || lstrcmpiW(name, L"Button") == 0)
        reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(TextOf(control));
    return TRUE;
}

// The texts of a dialog's static texts and buttons, in their order.
std::vector<std::wstring> TextsIn(HWND dialog) {
    std::vector<std::wstring> texts;
    EnumChildWindows(dialog, CollectTexts, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

TEST_F(DialogTest, TheSystemMenuEndsWithTheAboutItemAfterASeparator) {
    const HMENU menu = GetSystemMenu(dlg.Window(), FALSE);
    ASSERT_NE(nullptr, menu);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(UINT(IDM_ABOUTBOX), GetMenuItemID(menu, count - 1));
    wchar_t text[64] = {};
    GetMenuStringW(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"&About Chronex...", text);
    EXPECT_TRUE(GetMenuState(menu, UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
}

TEST_F(DialogTest, AboutOpensTheAboutBoxWhichOkAndEscClose) {
    for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Esc");
        HWND about = nullptr;
        HWND owner = nullptr;
        bool dialogEnabled = true;
        HICON icon = nullptr;
        std::vector<std::wstring> texts;
        WhenShown(L"About Chronex", [&](HWND window) {
            about = window;
            owner = GetWindow(window, GW_OWNER);
            dialogEnabled = IsWindowEnabled(dlg.Window()) != FALSE;
            icon = IconShownIn(window);
            texts = TextsIn(window);
            // The key, where the About box's loop takes it as the keyboard's.
            const HWND focus = GetFocus();
            const HWND target = focus != nullptr && IsChild(window, focus) ? focus : window;
            PostMessageW(target, WM_KEYDOWN, key, 1);
            PostMessageW(target, WM_KEYUP, key, LPARAM(1 | 3u << 30));
        });
        ChooseFromSystemMenu(dlg, IDM_ABOUTBOX);
        ASSERT_NE(nullptr, about) << "no About box";
        EXPECT_EQ(dlg.Window(), owner);
        EXPECT_FALSE(dialogEnabled) << "the About box is modal";
        EXPECT_NE(nullptr, icon);
        EXPECT_EQ((std::vector<std::wstring>{L"Chronex, Version 1.08",
                                             L"\u00a9 2026 The Chronex developers", L"OK"}),
                  texts);
        EXPECT_FALSE(IsWindow(about)) << "the About box is still open";
        EXPECT_TRUE(IsWindowEnabled(dlg.Window()));
        EXPECT_TRUE(IsWindowVisible(dlg.Window()));
    }
}

// Another window of the program active when the About box opens (the menu chosen as the main
// window lost the activation): the About box still belongs to the main window, which it keeps
// from being used, and so from being ended, while its own loop runs.
TEST_F(DialogTest, TheAboutBoxBelongsToTheMainWindowWhicheverIsActive) {
    CWinApp app;
    app.m_pMainWnd = &dlg;
    const HWND other = CreateWindowExW(0, L"Static", L"Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, other);
    SetActiveWindow(other);
    ASSERT_EQ(other, GetActiveWindow());
    HWND owner = nullptr;
    bool dialogEnabled = true;
    WhenShown(L"About Chronex", [&](HWND window) {
        owner = GetWindow(window, GW_OWNER);
        dialogEnabled = IsWindowEnabled(dlg.Window()) != FALSE;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ChooseFromSystemMenu(dlg, IDM_ABOUTBOX);
    EXPECT_EQ(dlg.Window(), owner);
    EXPECT_FALSE(dialogEnabled) << "the main window could be used during the About box";
    DestroyWindow(other);
}

TEST_F(DialogTest, MinimiseRestoreAndCloseFromTheSystemMenu) {
    ChooseFromSystemMenu(dlg, SC_MINIMIZE);
    EXPECT_TRUE(Eventually([&] { return IsIconic(dlg.Window()) != FALSE; }));
    ChooseFromSystemMenu(dlg, SC_RESTORE);
    EXPECT_TRUE(Eventually([&] { return !IsIconic(dlg.Window()); }));
    const HWND window = dlg.Window();
    ChooseFromSystemMenu(dlg, SC_CLOSE);
    EXPECT_TRUE(Eventually([&] { return !IsWindow(window); }));
    EXPECT_EQ(nullptr, dlg.Window());
}

} // namespace

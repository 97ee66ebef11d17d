#include "dialog_fixture.h"

#include "fake_socket_startup.h"

#include <algorithm>
#include <chrono>

bool TestDlg::Synchronising() const {
    DWORD code = 0;
    return m_pSyncThread != nullptr && GetExitCodeThread(m_pSyncThread->m_hThread, &code) &&
           code == STILL_ACTIVE;
}

HWND TestDlg::ServerEdit() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(Server(), &info) ? info.hwndItem : nullptr;
}

std::wstring ChronyAddress() {
    wchar_t address[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"CHRONEX_CHRONY_SERVER", address, 64);
    return length > 0 && length < 64 ? address : L"";
}

std::string FileNamedBy(const char* variable) {
    char path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(variable, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    std::string file = std::string("Z:") + path;
    std::replace(file.begin(), file.end(), '/', '\\');
    return file;
}

std::wstring TextOf(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(GetAncestor(message.hwnd, GA_ROOT), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {

BOOL CALLBACK FindIcon(HWND control, LPARAM found) {
    if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    *reinterpret_cast<HICON*>(found) = HICON(SendMessageW(control, STM_GETICON, 0, 0));
    return FALSE;
}

} // namespace

HICON IconShownIn(HWND window) {
    HICON icon = nullptr;
    EnumChildWindows(window, FindIcon, reinterpret_cast<LPARAM>(&icon));
    return icon;
}

namespace {

struct BoxWatch {
    MessageBoxSeen* seen;
    std::function<void()> during;
};
BoxWatch* watch = nullptr;

// A message box is a dialog of the system's class whose text is the static control 0xFFFF.
BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window) &&
        GetDlgItem(window, 0xFFFF) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK WatchForMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr || watch == nullptr)
        return;
    KillTimer(nullptr, timer);
    BoxWatch* current = watch;
    watch = nullptr;
    *current->seen = {TextOf(box), TextOf(GetDlgItem(box, 0xFFFF)), GetWindow(box, GW_OWNER),
                      IconShownIn(box)};
    if (current->during)
        current->during();
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    delete current;
}

} // namespace

void AnswerNextMessageBox(MessageBoxSeen& seen, std::function<void()> during) {
    delete watch;
    watch = new BoxWatch{&seen, std::move(during)};
    SetTimer(nullptr, 0, 10, WatchForMessageBox);
}

void DialogTest::SetUp() {
    Fake().Reset();
    FakeStartup() = {};
    ASSERT_TRUE(dlg.Create()) << "no window, error " << GetLastError();
    ASSERT_TRUE(Eventually([this] { return IsWindowVisible(dlg.Window()) != FALSE; }));
}

void DialogTest::TearDown() {
    WaitUntilIdle();
}

void DialogTest::TypeServer(const std::wstring& name) {
    SetWindowTextW(dlg.Server(), name.c_str());
}

void DialogTest::Click(int id) {
    SendMessageW(dlg.GetDlgItem(id), BM_CLICK, 0, 0);
}

void DialogTest::PressKey(HWND window, WPARAM key) {
    SetFocus(window);
    const UINT scan = MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC);
    PostMessageW(window, WM_KEYDOWN, key, LPARAM(1 | scan << 16));
    PostMessageW(window, WM_KEYUP, key, LPARAM(1 | scan << 16 | 3u << 30));
    // A pass through the queue handles both.
    Eventually([] { return true; });
}

void DialogTest::WaitUntilIdle() {
    ASSERT_TRUE(Eventually([this] { return !dlg.Synchronising(); }, 30000))
        << "the worker did not end";
}

std::wstring DialogTest::Synchronise() {
    Click(IDOK);
    EXPECT_TRUE(dlg.Synchronising());
    WaitUntilIdle();
    return TextOf(dlg.Status());
}

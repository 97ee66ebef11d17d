#include "ui/message_box.h"

#include "ui/dialog_ex.h"
#include "ui/win_app.h"

namespace {

// The main window's active pop-up (an open About box, say), else the main window: the box
// keeps them from being used until it is dismissed.
HWND Owner() {
    const CWinApp* app = AfxGetApp();
    HWND main = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->Window() : nullptr;
    if (main == nullptr)
        main = GetActiveWindow();
    return main != nullptr ? GetLastActivePopup(main) : nullptr;
}

} // namespace

int AfxMessageBox(const std::wstring& text, UINT type) {
    return MessageBoxW(Owner(), text.c_str(), AfxGetAppName().c_str(), type);
}

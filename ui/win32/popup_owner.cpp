#include "popup_owner.h"

#include "ui/dialog_ex.h"
#include "ui/win_app.h"

HWND PopupOwner() {
    const CWinApp* app = AfxGetApp();
    HWND main = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->Window() : nullptr;
    if (main == nullptr)
        main = GetActiveWindow();
    return main != nullptr ? GetLastActivePopup(main) : nullptr;
}

#include "ui/message_box.h"
#include "ui/win_app.h"

std::wstring AfxGetAppName() {
    if (const CWinApp* app = AfxGetApp(); app != nullptr && app->m_pszAppName != nullptr)
        return app->m_pszAppName;
    return ExecutableTitle();
}

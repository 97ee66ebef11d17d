#include "app/chronex_app.h"

#include "app/chronex_dlg.h"
#include "platform/system_calls.h"
#include "ui/common_controls.h"
#include "ui/shell_manager.h"
#include "ui/visual_manager.h"

#include "version.h"

#include <QGuiApplication>
#include <memory>

// The one application object, made when the program is loaded.
CChronexApp theApp;

CChronexApp::CChronexApp() {
    // The clock right is effective only where the synchronisation raises it: lowered before
    // anything else runs.
    sys::LowerClockPrivilege();
}

// The desktop matches the windows to the installed desktop entry, and so to its icon, by this.
BOOL CChronexApp::InitApplication() {
    QGuiApplication::setDesktopFileName(QStringLiteral(CHRONEX_APP_ID));
    return CWinApp::InitApplication();
}

BOOL CChronexApp::OnCmdMsg(UINT id) {
    if (id == ID_HELP) {
        CWinApp::OnHelp();
        return TRUE;
    }
    return CWinApp::OnCmdMsg(id);
}

BOOL CChronexApp::InitInstance() {
    INITCOMMONCONTROLSEX InitCtrls;
    InitCtrls.dwSize = sizeof(InitCtrls);
    InitCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&InitCtrls);

    CWinApp::InitInstance();

    auto pShellManager = std::make_unique<CShellManager>();

    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));

    SetRegistryKey(L"Local AppWizard-Generated Applications");

    {
        CChronexDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }

    pShellManager.reset();
    // No event loop of the application's own: the program ends with its dialog.
    return FALSE;
}

#include "app/chronex_app.h"

#include "app/chronex_dlg.h"
#include "common_controls.h"
#include "platform/system.h"
#include "ui/shell_manager.h"
#include "ui/visual_manager.h"

#include <memory>

// The one application object, made when the program is loaded.
CChronexApp theApp;

CChronexApp::CChronexApp() {
    // The clock right is effective only where the synchronisation raises it: lowered before
    // anything else runs.
    sys::LowerClockRight();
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

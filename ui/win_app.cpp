#include "ui/win_app.h"

namespace {

CWinApp* application = nullptr;

} // namespace

CWinApp::CWinApp(const wchar_t* appName) {
    if (appName != nullptr) {
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
    application = this;
}

CWinApp::~CWinApp() {
    if (application == this)
        application = nullptr;
}

CWinApp* AfxGetApp() {
    return application;
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

BOOL CWinApp::OnCmdMsg(UINT) {
    return FALSE;
}

void CWinApp::SetRegistryKey(const wchar_t* key) {
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey.c_str();
    m_pszProfileName = m_pszAppName;
}

void CWinApp::OnHelp() {}

void CWinApp::NameFromExecutable() {
    if (m_pszAppName != nullptr)
        return;
    m_appName = ExecutableTitle();
    m_pszAppName = m_appName.c_str();
}

int CWinApp::Start() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->NameFromExecutable();
    if (!app->InitApplication() || !app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

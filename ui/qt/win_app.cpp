#include "ui/win_app.h"

#include "secure_environment.h"
#include "version.h"

#include <QApplication>
#include <QFileInfo>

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

int CWinApp::Run() {
    const int result = QApplication::exec();
    const int exitCode = ExitInstance();
    return result != 0 ? result : exitCode;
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

std::wstring ExecutableTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdWString();
}

void CWinApp::NameFromExecutable() {
    if (m_pszAppName != nullptr)
        return;
    m_appName = ExecutableTitle();
    m_pszAppName = m_appName.c_str();
}

int AfxWinMain(int argc, char** argv) {
    // A program started with more rights than its user has must not load code the user
    // chose; Qt finds plugins through its environment.
    if (RunsWithRaisedRights())
        ClearPluginEnvironment();
    // The program takes no command line, and Qt's own options name plugins and their paths.
    char name[] = "Chronex";
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, qtArgv);
    // The desktop matches the windows to the installed desktop entry, and so to its icon, by
    // this.
    QGuiApplication::setDesktopFileName(QStringLiteral(CHRONEX_APP_ID));

    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->NameFromExecutable();
    if (!app->InitApplication() || !app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

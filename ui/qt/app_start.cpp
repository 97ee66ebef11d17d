#include "ui/win_app.h"

#include "secure_environment.h"
#include "version.h"

#include <QApplication>
#include <QFileInfo>

int CWinApp::Run() {
    const int result = QApplication::exec();
    const int exitCode = ExitInstance();
    return result != 0 ? result : exitCode;
}

std::wstring ExecutableTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdWString();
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
    return CWinApp::Start();
}

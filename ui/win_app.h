// The application object: the one CWinApp of the program, which the entry point finds and
// starts, and the entry point itself.
#pragma once

#include "window_types.h"

#include <string>

class CDialogEx;

class CWinApp {
public:
    // The program's one application object, constructed when the program is loaded.
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication();
    // FALSE ends the program without running the event loop.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The event loop, until the last window closes; returns the exit code.
    virtual int Run();
    // A command that no window handled; TRUE if the application handled it.
    virtual BOOL OnCmdMsg(UINT id);

    // Names where settings would be kept; the program keeps none, so nothing is read or
    // written under it.
    void SetRegistryKey(const wchar_t* key);
    // The default Help command: the program ships no help file, so it shows nothing.
    void OnHelp();

    // The title of the application: the name given at construction, else the executable's
    // file name without its extension.
    const wchar_t* m_pszAppName = nullptr;
    const wchar_t* m_pszRegistryKey = nullptr;
    const wchar_t* m_pszProfileName = nullptr;
    CDialogEx* m_pMainWnd = nullptr;

private:
    friend int AfxWinMain(int argc, char** argv);
    // Names, initialises and runs the application object, once the window system is ready.
    static int Start();
    void NameFromExecutable();

    std::wstring m_appName;
    std::wstring m_registryKey;
};

CWinApp* AfxGetApp();

// The executable's file name without its extension: the file itself, not the name it was
// started by, so a link does not rename the program.
std::wstring ExecutableTitle();

// Starts the application object: the body of the program's main.
int AfxWinMain(int argc, char** argv);

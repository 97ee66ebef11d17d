#include "ui/win_app.h"

#include "program_file.h"

int CWinApp::Run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return ExitInstance();
}

std::wstring ExecutableTitle() {
    std::wstring path;
    if (!sys::ProgramFile(path))
        return {};
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

int AfxWinMain(int, char**) {
    return CWinApp::Start();
}

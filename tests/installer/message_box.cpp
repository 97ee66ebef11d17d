// Runs an installer as a user does and reads the message box it stops with: starts COMMAND,
// waits for a message box of its process showing TEXT, prints the box's texts, presses its
// button, and prints the status the installer ends with ("status N", in full, which a Unix
// exit status would cut to its last 8 bits).
// Usage: message_box TEXT COMMAND
// Ends 0 once the box was shown and the installer ended, else 1 (no such box, or the
// installer did not end, within two minutes each).
#include <windows.h>

#include "window_text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Box {
    DWORD process = 0;
    std::wstring text;
    HWND window = nullptr;
    HWND button = nullptr;
    std::vector<std::wstring> texts;
};

BOOL CALLBACK CollectControl(HWND control, LPARAM box) {
    auto* b = reinterpret_cast<Box*>(box);
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    if (lstrcmpiW(name, L"Button") == 0 && b->button == nullptr)
        b->button = control;
    b->texts.push_back(TextOf(control));
    return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM box) {
    auto* b = reinterpret_cast<Box*>(box);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process != b->process || !IsWindowVisible(window) || lstrcmpW(name, L"#32770") != 0)
        return TRUE;
    b->button = nullptr;
    b->texts = {TextOf(window)};
    EnumChildWindows(window, CollectControl, box);
    for (const std::wstring& text : b->texts) {
        if (text.find(b->text) != std::wstring::npos) {
            b->window = window;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: message_box TEXT COMMAND\n");
        return 1;
    }
    std::wstring line = argv[2];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fwprintf(stderr, L"message_box: cannot start %ls: %lu\n", argv[2], GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    Box box;
    box.process = started.dwProcessId;
    box.text = argv[1];
    // Up to two minutes for the box on a loaded machine; the installer ending first fails.
    for (int i = 0; i < 1200 && box.window == nullptr; ++i) {
        if (WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0)
            break;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
    }
    if (box.window == nullptr) {
        std::fwprintf(stderr, L"message_box: no box showing \"%ls\" within two minutes\n", argv[1]);
        TerminateProcess(started.hProcess, 1);
        return 1;
    }
    for (const std::wstring& text : box.texts)
        std::wprintf(L"shown: %ls\n", text.c_str());
    PostMessageW(box.button, BM_CLICK, 0, 0);
    if (WaitForSingleObject(started.hProcess, 120000) != WAIT_OBJECT_0) {
        std::fwprintf(stderr, L"message_box: the installer did not end within two minutes\n");
        TerminateProcess(started.hProcess, 1);
        return 1;
    }
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    std::wprintf(L"status %lu\n", status);
    return 0;
}

// Goes through the setup program's pages as a user clicking Next does, under Wine: starts it,
// waits for each page, checks what the page shows, and moves on with the page's Next button.
// The welcome, the licence (LICENSE's text), the folder, the installation and the finish page,
// whose "Run Chronex" box is ticked; the box is then unticked, so that Finish starts nothing.
// Every page carries the branding text; the welcome and the finish page show the picture
// PICTURE.bmp, as read back from the screen. (The icons are checked in the files.)
// Usage: setup_pages SETUP.exe VERSION PICTURE.bmp
#include <windows.h>

#include "shown_picture.h"
#include "window_text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Control {
    HWND window;
    std::wstring className;
    std::wstring text;
};

BOOL CALLBACK CollectControl(HWND window, LPARAM controls) {
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    reinterpret_cast<std::vector<Control>*>(controls)->push_back({window, name, TextOf(window)});
    return TRUE;
}

std::vector<Control> ControlsOf(HWND window) {
    std::vector<Control> controls;
    EnumChildWindows(window, CollectControl, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindSetupWindow(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<Search*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process != s->process || !IsWindowVisible(window) || lstrcmpW(name, L"#32770") != 0)
        return TRUE;
    s->found = window;
    return FALSE;
}

// The control whose text contains part, on the page shown now.
const Control* Showing(const std::vector<Control>& controls, const std::wstring& part) {
    for (const Control& control : controls) {
        if (control.text.find(part) != std::wstring::npos)
            return &control;
    }
    return nullptr;
}

int failures = 0;

std::vector<Control> shown; // the page that a failure is about

void Fail(const std::wstring& what) {
    std::fwprintf(stderr, L"setup_pages: %ls; the page shows:\n", what.c_str());
    for (const Control& control : shown)
        std::fwprintf(stderr, L"  %ls \"%.80ls\"\n", control.className.c_str(),
                      control.text.c_str());
    ++failures;
}

// Waits up to two minutes (a loaded machine) for the setup window to show a control containing
// each of texts (a page's header comes before its content); its controls then, or none.
std::vector<Control> WaitForPage(DWORD process, HWND& window,
                                 const std::vector<std::wstring>& texts) {
    for (int i = 0; i < 1200; ++i) {
        Search search{process, nullptr};
        EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            shown = ControlsOf(search.found);
            bool all = true;
            for (const std::wstring& text : texts)
                all = all && Showing(shown, text) != nullptr;
            if (all) {
                window = search.found;
                return shown;
            }
        }
        Sleep(100);
    }
    Fail(L"no page showing \"" + texts.front() + L"\" and the rest within two minutes");
    return {};
}

// The button that moves on, whose text names what it does.
void Press(HWND window, const std::wstring& label) {
    const HWND next = GetDlgItem(window, IDOK);
    if (next == nullptr || TextOf(next) != label) {
        Fail(L"the page's button is not \"" + label + L"\"");
        return;
    }
    // Enabled once the page is ready (the installation page, when it has finished).
    for (int i = 0; i < 1200 && !IsWindowEnabled(next); ++i)
        Sleep(100);
    PostMessageW(next, BM_CLICK, 0, 0);
}

// The static control that shows a page's picture, or none.
HWND PictureControl(const std::vector<Control>& controls) {
    for (const Control& control : controls) {
        if (control.className == L"Static" &&
            (GetWindowLongW(control.window, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
            return control.window;
    }
    return nullptr;
}

// The largest difference of a colour's mean over a part of the picture, in 0-255, that the page
// may show: scaling and the screen's rounding stay within 4, another picture is beyond 20.
constexpr double kPictureTolerance = 10;

// Waits up to a minute (a loaded machine) for the page to have painted PICTURE.
void ExpectPicture(const std::vector<Control>& page, const Pixels& picture,
                   const std::wstring& which) {
    const HWND control = PictureControl(page);
    if (control == nullptr) {
        Fail(L"the " + which + L" page has no picture");
        return;
    }
    double difference = PictureDifference(ScreenPixelsOf(control), picture);
    for (int i = 0; i < 600 && difference > kPictureTolerance; ++i) {
        Sleep(100);
        difference = PictureDifference(ScreenPixelsOf(control), picture);
    }
    if (difference > kPictureTolerance)
        Fail(L"the " + which + L" page shows another picture (a mean colour differs by " +
             std::to_wstring(int(difference)) + L")");
}

// Shown on every page but the welcome and the finish page, which hide it.
std::wstring Branding(const std::wstring& version) {
    return L"Chronex " + version + L": set the clock from a time server";
}

// An argument in the code page Wine gives the command line.
std::wstring Widened(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: setup_pages SETUP.exe VERSION PICTURE.bmp\n", stderr);
        return 2;
    }
    const std::wstring setup = Widened(argv[1]);
    const std::wstring version = Widened(argv[2]);
    const Pixels picture = BitmapFilePixels(Widened(argv[3]));
    if (picture.data.empty()) {
        std::fprintf(stderr, "setup_pages: cannot read the picture %s\n", argv[3]);
        return 2;
    }
    std::wstring commandLine = L"\"" + setup + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "setup_pages: cannot start the setup program, error %lu\n",
                     GetLastError());
        return 1;
    }

    HWND window = nullptr;
    const std::wstring name = L"Chronex " + version;
    std::vector<Control> page =
        WaitForPage(process.dwProcessId, window, {L"Welcome to " + name + L" Setup"});
    if (!page.empty()) {
        if (TextOf(window) != name + L" Setup")
            Fail(L"the window's caption is \"" + TextOf(window) + L"\"");
        ExpectPicture(page, picture, L"welcome");
        Press(window, L"&Next >");
    }
    page = WaitForPage(process.dwProcessId, window,
                       {L"License Agreement", L"MIT License", Branding(version)});
    if (!page.empty())
        Press(window, L"I &Agree");
    page = WaitForPage(process.dwProcessId, window,
                       {L"Choose Install Location", L"\\Chronex", Branding(version)});
    if (!page.empty())
        Press(window, L"&Install");
    // The installation page moves on by itself once it has finished.
    page = WaitForPage(process.dwProcessId, window, {L"Completing " + name + L" Setup"});
    if (!page.empty()) {
        ExpectPicture(page, picture, L"finish");
        const Control* run = Showing(page, L"Run Chronex");
        if (run == nullptr || run->className != L"Button")
            Fail(L"the finish page has no \"Run Chronex\" box");
        else if (SendMessageW(run->window, BM_GETCHECK, 0, 0) != BST_CHECKED)
            Fail(L"\"Run Chronex\" is not ticked");
        else
            SendMessageW(run->window, BM_CLICK, 0, 0); // nothing is to start in the test
        Press(window, L"&Finish");
    }
    if (Showing(page, L"Nullsoft") != nullptr)
        Fail(L"NSIS's own branding shows");
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        Fail(L"the setup program did not end");
        TerminateProcess(process.hProcess, 1);
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    if (status != 0)
        Fail(L"the setup program ended with status " + std::to_wstring(status));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (failures == 0)
        std::puts("welcome, licence, folder, installation and finish pages as expected");
    return failures == 0 ? 0 : 1;
}

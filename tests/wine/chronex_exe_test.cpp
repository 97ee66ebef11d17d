// Chronex.exe, the Windows build of the dialog program, under Wine on a private X server: its
// window appears and closes, and a renamed copy captions its message boxes with its new name.
// The whole test runs in a network namespace of its own; the program runs without
// CAP_SYS_TIME (tests/wine/run-in-wine).
#include "child_process.h"
#include "x_display.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t keyTab = 0xff09;
constexpr uint32_t keyBackSpace = 0xff08;
constexpr uint32_t keyReturn = 0xff0d;
// Wine's first start in a fresh prefix takes the better part of a minute.
constexpr int startMs = 90000;

class ChronexExeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(CHRONEX_WINDOWS_PROGRAM))
            << CHRONEX_WINDOWS_PROGRAM << " is missing: build it first with "
            << "cmake --preset windows64 && cmake --build --preset windows64";
        ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (pid > 0)
            WaitProgram(pid, 0);
    }

    void Start(const fs::path& program) {
        pid = StartProgram({CHRONEX_WINE_RUNNER, program.string()}, {"DISPLAY=" + x.Display()});
        ASSERT_GT(pid, 0);
    }
    // Generous: Wine's end and its wineserver's take many seconds on a loaded machine.
    int Wait() {
        const int status = WaitProgram(pid, 120000);
        pid = -1;
        return status;
    }
    // Asks the window to close until it has gone. Wine passes the request on only while the
    // dialog is enabled, which it is not yet for a moment after its window is mapped, nor for
    // a moment after a message box of its own.
    static bool CloseUntilGone(XClient& client, xcb_window_t window, const std::string& title) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (!client.Close(window))
                return false;
            if (client.WaitForWindows(title, 0, 2000).empty())
                return true;
        }
        return false;
    }

    XvfbServer x;
    pid_t pid = -1;
};

TEST_F(ChronexExeTest, ShowsTheDialogAndEndsWithStatusZeroWhenClosed) {
    Start(CHRONEX_WINDOWS_PROGRAM);
    XClient client(x.Display());
    const xcb_window_t dialog = client.WaitForWindow("Chronex v1.08", startMs);
    ASSERT_NE(XCB_WINDOW_NONE, dialog) << "no window \"Chronex v1.08\"";
    EXPECT_TRUE(CloseUntilGone(client, dialog, "Chronex v1.08"));
    EXPECT_EQ(0, Wait());
}

TEST_F(ChronexExeTest, ARenamedCopyCaptionsItsMessageBoxWithItsName) {
    char pattern[] = "/tmp/chronex-exe-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const fs::path dir = pattern;
    const fs::path copy = dir / "Uhrwerk.exe";
    fs::copy_file(CHRONEX_WINDOWS_PROGRAM, copy);
    Start(copy);

    XClient client(x.Display());
    const xcb_window_t dialog = client.WaitForWindow("Chronex v1.08", startMs);
    ASSERT_NE(XCB_WINDOW_NONE, dialog);
    // Tab from "Synchronise time" past "Exit" to the server name, which is then selected;
    // erased, and Enter: the dialog refuses the empty name in a message box.
    ASSERT_TRUE(client.Focus(dialog));
    for (uint32_t key : {keyTab, keyTab, keyBackSpace, keyReturn})
        ASSERT_TRUE(client.PressKey(key));
    const xcb_window_t box = client.WaitForWindow("Uhrwerk", 60000);
    EXPECT_NE(XCB_WINDOW_NONE, box) << "no message box captioned \"Uhrwerk\"";

    if (box != XCB_WINDOW_NONE) {
        ASSERT_TRUE(client.Close(box));
    }
    EXPECT_TRUE(CloseUntilGone(client, dialog, "Chronex v1.08"));
    EXPECT_EQ(0, Wait());
    fs::remove_all(dir);
}

} // namespace

// The program as a whole on a private X server: its title follows its file name, copies run
// side by side, and the dialog follows the desktop's scale. Never with the right to set the
// clock.
#include "program_fixture.h"
#include "x_display.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// ":N" for the first N from 9999 on that no X server on this machine has taken.
std::string UnservedDisplay() {
    for (int n = 9999;; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X" + number + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + number))
            return ":" + number;
    }
}

constexpr uint32_t keyTab = 0xff09;
constexpr uint32_t keyBackSpace = 0xff08;
constexpr uint32_t keyReturn = 0xff0d;

std::vector<std::string> OnDisplay(const XvfbServer& x) {
    return {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb"};
}

// Starts the program, empties the server name and presses Enter, so that the dialog refuses
// the empty name in a message box, which must be captioned caption.
void ExpectMessageBoxCaptioned(const std::string& program, const std::string& caption) {
    XvfbServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    StartedProgram started{StartProgram({program}, OnDisplay(x))};
    ASSERT_GT(started.pid, 0);

    XClient client(x.Display());
    const xcb_window_t dialog = client.WaitForWindow(dialogTitle, windowShownMs);
    ASSERT_NE(XCB_WINDOW_NONE, dialog);
    // Tab from "Synchronise time" past "Exit" to the server name, which is then selected;
    // erased, and Enter.
    ASSERT_TRUE(client.Focus(dialog));
    for (uint32_t key : {keyTab, keyTab, keyBackSpace, keyReturn})
        ASSERT_TRUE(client.PressKey(key));
    const xcb_window_t box = client.WaitForWindow(caption, windowShownMs);
    ASSERT_NE(XCB_WINDOW_NONE, box) << "no message box captioned \"" << caption << "\"";

    ASSERT_TRUE(client.Close(box));
    ASSERT_TRUE(client.Close(dialog));
    EXPECT_EQ(0, started.Wait(programEndedMs));
}

TEST(ApplicationTest, MessageBoxesAreCaptionedWithTheExecutableName) {
    TemporaryDirectory dir;
    const auto copy = CopyProgram(dir, "Uhrwerk.bin");
    ASSERT_FALSE(copy.empty());
    ExpectMessageBoxCaptioned(copy.string(), "Uhrwerk");
}

// The lower-case name is a link: the program file is still Chronex, and so is the caption.
TEST(ApplicationTest, TheLinkChronexKeepsTheCaption) {
    TemporaryDirectory dir;
    std::error_code error;
    std::filesystem::create_symlink(CHRONEX_PROGRAM, dir.path / "chronex", error);
    ASSERT_FALSE(error) << error.message();
    ExpectMessageBoxCaptioned((dir.path / "chronex").string(), "Chronex");
}

// Without a display: --version and --help answer, and the dialog says plainly that it needs
// one and where chronex-sync helps, with status 1 rather than Qt's abort; also where a display
// is named but cannot be opened.
TEST(ApplicationTest, WithoutADisplay) {
    const std::vector<std::string> noDisplay = {"/usr/bin/env",    "-u", "DISPLAY",        "-u",
                                                "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), noDisplay.begin(), noDisplay.end());
        return RunProgram(args);
    };
    const ProcessResult version = run({CHRONEX_PROGRAM, "--version"});
    EXPECT_EQ(0, version.exitStatus) << version.err;
    EXPECT_EQ("Chronex 1.0.0.1\n", version.out);
    EXPECT_EQ("", version.err);

    const ProcessResult help = run({CHRONEX_PROGRAM, "--help"});
    EXPECT_EQ(0, help.exitStatus) << help.err;
    EXPECT_EQ(0u, help.out.find("Usage: Chronex [--help | --version]\n")) << help.out;
    EXPECT_NE(std::string::npos, help.out.find("chronex-sync")) << help.out;

    const std::string explanation =
        "Chronex: no display can be opened, and the Chronex window needs one.\n"
        "Without a display, chronex-sync sets the clock from the command line, for example: "
        "chronex-sync --query time.nist.gov (see chronex-sync --help).\n";
    const ProcessResult none = run({CHRONEX_PROGRAM});
    EXPECT_EQ(1, none.exitStatus);
    EXPECT_EQ(explanation, none.err);
    EXPECT_EQ("", none.out);

    // A display no server serves (neither its lock nor its socket exists): Qt's own warnings
    // may come first.
    const ProcessResult unreachable = run({"DISPLAY=" + UnservedDisplay(), CHRONEX_PROGRAM});
    EXPECT_EQ(1, unreachable.exitStatus) << unreachable.err;
    ASSERT_GE(unreachable.err.size(), explanation.size()) << unreachable.err;
    EXPECT_EQ(explanation, unreachable.err.substr(unreachable.err.size() - explanation.size()))
        << unreachable.err;
    EXPECT_EQ(std::string::npos, unreachable.err.find("Reinstalling")) << unreachable.err;
}

TEST(ApplicationTest, TwoCopiesRunSideBySideAndEndApart) {
    XvfbServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    StartedProgram first{StartProgram({CHRONEX_PROGRAM}, OnDisplay(x))};
    StartedProgram second{StartProgram({CHRONEX_PROGRAM}, OnDisplay(x))};
    ASSERT_GT(first.pid, 0);
    ASSERT_GT(second.pid, 0);

    XClient client(x.Display());
    const std::vector<xcb_window_t> windows = client.WaitForWindows(dialogTitle, 2, windowShownMs);
    ASSERT_EQ(2u, windows.size()) << "each copy shows its own dialog";

    // The first copy's window is whichever was mapped first; ending it leaves the other.
    ASSERT_TRUE(client.Close(windows[0]));
    const std::vector<xcb_window_t> left = client.WaitForWindows(dialogTitle, 1, programEndedMs);
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(windows[1], left[0]);
    ASSERT_TRUE(client.Close(left[0]));
    EXPECT_EQ(0, first.Wait(programEndedMs));
    EXPECT_EQ(0, second.Wait(programEndedMs));
}

// The dialog's size on a desktop of the given scale (Xft.dpi, as desktops set it).
WindowGeometry DialogSizeAt(int dpi) {
    XvfbServer x;
    XClient client(x.Display());
    if (!x.Running() || !client.SetResources("Xft.dpi:\t" + std::to_string(dpi) + "\n"))
        return {};
    StartedProgram chronex{StartProgram({CHRONEX_PROGRAM}, OnDisplay(x))};
    const xcb_window_t window = client.WaitForWindow(dialogTitle, windowShownMs);
    if (window == XCB_WINDOW_NONE)
        return {};
    const WindowGeometry geometry = client.Geometry(window);
    client.Close(window);
    return chronex.Wait(programEndedMs) == 0 ? geometry : WindowGeometry{};
}

TEST(ApplicationTest, DialogFollowsTheDesktopScale) {
    const WindowGeometry single = DialogSizeAt(96);
    const WindowGeometry twice = DialogSizeAt(192);
    ASSERT_GT(single.width, 0);
    ASSERT_GT(twice.width, 0);
    EXPECT_NEAR(2.0, double(twice.width) / single.width, 0.02);
    EXPECT_NEAR(2.0, double(twice.height) / single.height, 0.02);
}

} // namespace

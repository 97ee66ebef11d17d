#include "child_process.h"
#include "x_display.h"

#include <gtest/gtest.h>

namespace {

const std::string title = "Chronex v1.08";

// Ends the program if the test stops before the program has.
struct StartedProgram {
    pid_t pid = -1;
    ~StartedProgram() {
        if (pid > 0)
            WaitProgram(pid, 0);
    }
};

TEST(ChronexWindowTest, ShowsTheDialogWithItsIconAndEndsWhenClosed) {
    XvfbServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    // On this server whatever the desktop around the test is; never with the right to set the
    // clock.
    StartedProgram chronex{
        StartProgram({CHRONEX_PROGRAM}, {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb"})};
    ASSERT_GT(chronex.pid, 0);

    XClient client(x.Display());
    ASSERT_TRUE(client.Connected());
    const xcb_window_t window = client.WaitForWindow(title, 20000);
    ASSERT_NE(XCB_WINDOW_NONE, window) << "no mapped window titled \"" << title << "\"";

    const WindowGeometry geometry = client.Geometry(window);
    EXPECT_GT(geometry.width, geometry.height);
    EXPECT_GT(geometry.height, 50);

    const IconSize icon = client.LargestIcon(window);
    EXPECT_EQ(256, icon.width);
    EXPECT_EQ(256, icon.height);

    ASSERT_TRUE(client.Close(window)) << "the window does not take WM_DELETE_WINDOW";
    EXPECT_EQ(0, WaitProgram(chronex.pid, 10000));
    chronex.pid = -1;
}

} // namespace

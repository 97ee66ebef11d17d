#include "program_fixture.h"
#include "x_display.h"

#include <gtest/gtest.h>

namespace {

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
    const xcb_window_t window = client.WaitForWindow(dialogTitle, windowShownMs);
    ASSERT_NE(XCB_WINDOW_NONE, window) << "no mapped window titled \"" << dialogTitle << "\"";

    const WindowGeometry geometry = client.Geometry(window);
    EXPECT_GT(geometry.width, geometry.height);
    EXPECT_GT(geometry.height, 50);

    const IconSize icon = client.LargestIcon(window);
    EXPECT_EQ(256, icon.width);
    EXPECT_EQ(256, icon.height);

    ASSERT_TRUE(client.Close(window)) << "the window does not take WM_DELETE_WINDOW";
    EXPECT_EQ(0, chronex.Wait(programEndedMs));
}

} // namespace

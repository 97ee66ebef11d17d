#include "common_controls.h"
#include "platform/system.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    sys::LowerClockRight();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

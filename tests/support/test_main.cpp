#include "platform/system.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // As every program of the project does: the clock right is effective only where raised.
    sys::LowerClockRight();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

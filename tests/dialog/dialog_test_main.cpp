#include "platform/system.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    sys::LowerClockRight();
    // Real widgets without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

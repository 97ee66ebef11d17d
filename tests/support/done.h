// An outcome as a test's assertion: done, or a failure that shows the error number.
#pragma once

#include "platform/result.h"

#include <gtest/gtest.h>

inline testing::AssertionResult Done(sys::Result result) {
    if (result)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "failed with error " << result.error();
}

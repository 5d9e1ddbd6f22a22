/*
 * Centring halves each size difference and drops the odd half pixel: (801-200)/2 gives 300 and
 * (600-101)/2 gives 249.
 */
#include "core/appflow/MainWindowRules.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWindowRules, CentreFormInParentHalvesTheDifferences) {
    int left = 0, top = 0;
    MainWindowRules::centreFormInParent(801, 600, 200, 101, left, top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 249);
}

} // namespace

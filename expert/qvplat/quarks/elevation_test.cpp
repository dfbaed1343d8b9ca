#include "qvplat/quarks/elevation.h"

#include <gtest/gtest.h>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

TEST(ElevationTest, AnswersTheSameEachTime)
{
    const bool elevated = quarks::isProcessElevated();
    EXPECT_EQ(quarks::isProcessElevated(), elevated);
}

} // namespace

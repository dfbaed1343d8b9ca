/*
 * Compares the elevation answer with an independent witness of the process's rights, and fails if
 * the witness has no answer to compare with.
 */
#include "qvplat/quarks/elevation.h"

#include "elevation_witness.h"

#include <gtest/gtest.h>

#include <optional>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

TEST(ElevationTest, AgreesWithWhatTheSystemGrantsTheProcess)
{
    const std::optional<bool> witnessed = quarkstest::witnessedElevation();
    ASSERT_TRUE(witnessed.has_value()) << "the system does not tell";
    EXPECT_EQ(quarks::isProcessElevated(), *witnessed);
}

} // namespace

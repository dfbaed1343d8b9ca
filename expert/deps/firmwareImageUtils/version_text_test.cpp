/*
 * Runs a table of version texts through parseVersion and compares each result with a packed value
 * written out by hand, or with 0 for a text that is refused.
 */
#include "version_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::parseVersion;

struct VersionCase {
    const char* text;
    uint32_t packed;
};

// 1.2.3a45 shows the layout: 01, 2 and 3 fill the upper half, a is 1 << 14 = 0x4000 and 45 is
// 0x2D. 0.0.0d0 is well formed and packs to 0.
const VersionCase kVersions[] = {
    {"26.3.0f238", 0x1A30C0EE},
    {"1.0.0f0", 0x0100C000},
    {"1.2.3a45", 0x0123402D},
    {"0.0.0d0", 0},
    {"255.15.15f16383", 0xFFFFFFFF},
    {"1.0.0b1", 0x01008001},
    {"1.0.0d7", 0x01000007},
    // Whatever follows the build number is ignored.
    {"1.0.0f0 release", 0x0100C000},
    {"1.0.0f0\r\n", 0x0100C000},
    // Leading zeros, numbers out of range, another phase letter, parts missing.
    {"26.03.0f238", 0},
    {"026.3.0f238", 0},
    {"26.3.00f238", 0},
    {"26.3.0f0238", 0},
    {"26.3.0x238", 0},
    {"26.3.0F238", 0},
    {"256.0.0f0", 0},
    {"1.16.0f0", 0},
    {"1.0.16f0", 0},
    {"1.0.0f16384", 0},
    {"99999999999.0.0f0", 0},
    {"1.0.0f", 0},
    {"1.0.0", 0},
    {"1.0f0", 0},
    {"1..0f0", 0},
    {" 1.0.0f0", 0},
    {"+1.0.0f0", 0},
    {"", 0},
    {"5", 0},
};

TEST(VersionText, PacksTheFiveParts)
{
    for (const VersionCase& c : kVersions)
        EXPECT_EQ(parseVersion(c.text), c.packed) << c.text;
}

} // namespace

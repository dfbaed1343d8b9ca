/*
 * Creates 16 identifiers and checks that each has the version and variant bits of a random GUID
 * and that no two are equal.
 */
#include "qvplat/quarks/guid.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

TEST(GuidTest, NewGuidsDifferAndAreRandomVersion4)
{
    std::vector<GUID> made(16);
    for (GUID& guid : made)
        ASSERT_EQ(quarks::createGuid(guid), S_OK);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].Data3 >> 12, 4) << i;        // version 4: random
        EXPECT_EQ(made[i].Data4[0] & 0xC0, 0x80) << i; // the RFC 4122 variant
        // Starting at i + 1 compares each pair once, 120 in all.
        for (std::size_t j = i + 1; j < made.size(); ++j)
            EXPECT_FALSE(IsEqualGUID(made[i], made[j])) << i << " " << j;
    }
}

} // namespace

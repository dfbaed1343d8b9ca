// Both answers of the card's elevation check on POSIX, where a process running as root can give
// up its effective user id for a moment and take it back.
#include "source/pcie_kx16.h"

#include "source/testing/device_test_support.h"

#include <unistd.h>

namespace devicetest {
namespace {

// Any unprivileged user.
constexpr uid_t kNobody = 65534;

class PcieKx16ElevationTest : public DeviceTest {};

TEST_F(PcieKx16ElevationTest, ElevatedOnlyWithTheEffectiveUserIdOfRoot)
{
    start(R"({"devices": [{"kind": 10, "name": "KX16-0"}],
              "cabledPcieCards": [{"id": 9, "bus": 3, "device": 0, "function": 0}]})");
    cPcieKx16 card(linkManager(), deviceNamed("KX16-0"), m_installChecker, cabledPcie(), 9);
    if (geteuid() != 0) {
        EXPECT_FALSE(card.IsProcessElevated());
        GTEST_SKIP() << "not run as root: the elevated answer cannot be shown";
    }
    EXPECT_TRUE(card.IsProcessElevated());
    ASSERT_EQ(seteuid(kNobody), 0);
    const bool elevatedAsNobody = card.IsProcessElevated();
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_FALSE(elevatedAsNobody);
    EXPECT_TRUE(card.IsProcessElevated());
}

} // namespace
} // namespace devicetest

// The shared open of a PCIe-KX16 card: one open for however many users hold it at once, one close
// when the last goes, and nothing counted for an open that failed.
#include "source/device_open_guard.h"

#include "deps/testing/driver_status_expectations.h"
#include "qvdrivers/qvcpcie.h"
#include "source/cabled_pcie_attributes.h"
#include "source/testing/device_test_support.h"

#include <watchdog.h>

#include <qvkylcfe/cxresult.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace devicetest {
namespace {

constexpr uint16_t kCard = 7;
constexpr const char* kOpen = "CabledPcie_OpenDeviceByDeviceIdentifier";
constexpr const char* kClose = "CabledPcie_CloseDevice";

class DeviceOpenGuardTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        start(R"({"devices": [], "cabledPcieCards": [{"id": 7, "bus": 3, "device": 4,
                  "function": 1, "attributes": {"0x10000200": "QV PCIe-KX16 S/N 7"}}]})");
    }

    // What a user of the open card reads.
    std::string cardText()
    {
        std::string text;
        cabledPcie().getAttributeUTF8(kCard, kCabledAttrTextA, text);
        return text;
    }

    uint32_t m_openCount = 0;
};

TEST_F(DeviceOpenGuardTest, AMissingWrapperOrCountIsAFailure)
{
    // E_FAIL as the platform headers compose it.
    const char* const kErrorConstant =
        "(static_cast<HRESULT>(((1)?(-2147483647L-1):0) | ((0)<<16) | (0x4005L)))";
    driver_test::expectThrows([&] { DeviceOpenGuard guard(nullptr, kCard, &m_openCount); }, E_FAIL,
                              kErrorConstant);
    driver_test::expectThrows([&] { DeviceOpenGuard guard(&cabledPcie(), kCard, nullptr); }, E_FAIL,
                              kErrorConstant);
    EXPECT_EQ(callsOf(kOpen), 0u);
}

TEST_F(DeviceOpenGuardTest, TheFirstUserOpensAndTheLastCloses)
{
    {
        DeviceOpenGuard outer(&cabledPcie(), kCard, &m_openCount);
        EXPECT_EQ(cardText(), "QV PCIe-KX16 S/N 7");
        {
            DeviceOpenGuard inner(&cabledPcie(), kCard, &m_openCount);
            EXPECT_EQ(m_openCount, 2u);
            EXPECT_EQ(cardText(), "QV PCIe-KX16 S/N 7");
        }
        EXPECT_EQ(m_openCount, 1u);
        EXPECT_EQ(callsOf(kClose), 0u);
        EXPECT_EQ(cardText(), "QV PCIe-KX16 S/N 7") << "still open for the outer user";
    }
    EXPECT_EQ(m_openCount, 0u);
    EXPECT_EQ(callsOf(kOpen), 1u);
    EXPECT_EQ(callsOf(kClose), 1u);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
}

TEST_F(DeviceOpenGuardTest, AnOpenThatFailsCountsNothing)
{
    for (const uint16_t card : {kCard, uint16_t(99)}) {
        if (card == kCard) injectOnce(kOpen, qvcpcie_api::kCabledPcieErrInternal);
        const int32_t code = card == kCard ? qvcpcie_api::kCabledPcieErrInternal
                                           : qvcpcie_api::kCabledPcieErrNoDevice;
        driver_test::expectThrows([&] { DeviceOpenGuard guard(&cabledPcie(), card, &m_openCount); },
                                  code, "l_Result");
        EXPECT_EQ(m_openCount, 0u);
    }
    EXPECT_EQ(callsOf(kClose), 0u) << "nothing was open";
    {
        DeviceOpenGuard guard(&cabledPcie(), kCard, &m_openCount);
        EXPECT_EQ(cardText(), "QV PCIe-KX16 S/N 7") << "the next user opens the card";
    }
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
}

// Users on several threads share the open; when they are all done the card is closed, and it was
// opened exactly as often as it was closed.
TEST_F(DeviceOpenGuardTest, UsersOnSeveralThreadsShareTheOpen)
{
    constexpr int kThreads = 4;
    constexpr int kUses = 200;
    std::vector<std::future<int>> users;
    for (int t = 0; t < kThreads; ++t)
        users.push_back(std::async(std::launch::async, [&] {
            // Inside the guard the card is open, whatever the other threads do; a read of a
            // closed card would throw.
            int misread = 0;
            for (int use = 0; use < kUses; ++use) {
                DeviceOpenGuard guard(&cabledPcie(), kCard, &m_openCount);
                if (cardText() != "QV PCIe-KX16 S/N 7") ++misread;
            }
            return misread;
        }));
    qvtest::finishesWithin(
        [&] {
            for (std::future<int>& user : users)
                EXPECT_EQ(user.get(), 0);
        },
        "the users on several threads");
    EXPECT_EQ(m_openCount, 0u);
    EXPECT_EQ(callsOf(kOpen), callsOf(kClose));
    EXPECT_GE(callsOf(kOpen), 1u);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
}

} // namespace
} // namespace devicetest

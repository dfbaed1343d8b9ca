// A firmware update of the built-in system's PCIe-KX16 through the shipped library, as a host
// drives one: the token, the update with a package the host's image object yields, and polling
// until the state tells the end; and Shutdown while an update's image load is still in the card.
#include "expert_firmware_host.h"

#include "confixcpp/testing/test_binary_image.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

constexpr const char* kLoad = "CabledPcie_LoadFirmwareImage";

class ExpertFirmwareTest : public ExpertFacesTest {
protected:
    void SetUp() override
    {
        ExpertFacesTest::SetUp();
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
        // The cache is loaded, so that the card can be found by name.
        ASSERT_EQ(itemNames(m_faces.expert.Get()), kDefaultItems);
    }

    std::string issueToken() { return e2e::issueToken(*m_faces.firmware.Get()); }

    HRESULT update(const std::string& token, IcxSysBinaryImage* image)
    {
        return updateCard(*m_faces.firmware.Get(), token, image);
    }

    uint32_t pollUntilTheEnd() { return pollUntilTheUpdateEnds(*m_faces.firmware.Get()); }
};

} // namespace

TEST_F(ExpertFirmwareTest, AFullUpdateThroughTheFacesLoadsEveryImageAndAppliesThem)
{
    uint32_t state = 0;
    uint32_t percent = 0;
    ASSERT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(kKx16, &state, &percent, nullptr), S_OK);
    EXPECT_EQ(state, kFwStateIdle);

    const std::string token = issueToken();
    ASSERT_FALSE(token.empty());
    const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
    ASSERT_EQ(update(token, image.get()), S_OK);
    EXPECT_EQ(pollUntilTheEnd(), kFwStateSucceeded);

    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 3u);
    const int32_t kinds[] = {QVKYLSIM_FIRMWARE_LOADED, QVKYLSIM_FIRMWARE_LOADED,
                             QVKYLSIM_FIRMWARE_APPLIED};
    for (std::size_t i = 0; i < 3; ++i) {
        QvKylSimFirmwareEvent event{};
        ASSERT_EQ(qvkylsim_getFirmwareEvent(i, &event), QVKYLSIM_OK);
        EXPECT_EQ(event.kind, kinds[i]) << i;
        EXPECT_EQ(event.status, 0) << i;
    }
    // The update leaves the card closed.
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    expectNothingLeft();
}

TEST_F(ExpertFirmwareTest, AWrongTokenOrNoTokenIsRefusedBeforeTheCard)
{
    const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
    EXPECT_EQ(update("", image.get()), E_INVALIDARG);
    const std::string token = issueToken();
    EXPECT_EQ(update(token + "0", image.get()), E_INVALIDARG);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 0u);
}

// The item goes with the expert's item cache, and it waits for its update thread; the link
// manager's session is closed by then, the card's session not yet.
TEST_F(ExpertFirmwareTest, ShutdownWhileAnUpdateRunsWaitsForItsEnd)
{
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
    const std::string token = issueToken();
    {
        const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
        ASSERT_EQ(update(token, image.get()), S_OK);
    }
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kLoad, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);
    EXPECT_EQ(expertThreads(), 4u); // the update's thread is named like the worker

    std::thread host([&] { EXPECT_EQ(m_faces.expert->Shutdown(), S_OK); });
    ASSERT_EQ(qvkylsim_waitForCallCount("kylManager_finalize", 1, driver_test::kDeadlineMs),
              QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    qvtest::finishesWithin([&] { host.join(); }, "Shutdown");

    // The update went on to its end on the card's session.
    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 3u);
    QvKylSimFirmwareEvent last{};
    ASSERT_EQ(qvkylsim_getFirmwareEvent(2, &last), QVKYLSIM_OK);
    EXPECT_EQ(last.kind, QVKYLSIM_FIRMWARE_APPLIED);
    expectNothingLeft();
}

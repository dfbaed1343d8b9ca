// The host lets go of the shipped library while a firmware update of the built-in PCIe-KX16
// still runs: after its last Release and the unload, done on a host thread, no thread of the
// expert remains, no driver library and no session is left, and the library is gone. The update
// is kept running by the card, either holding the image load until the teardown has begun or
// taking its time over it.
#include "expert_firmware_host.h"
#include "shipped_library.h"

#include "confixcpp/testing/test_binary_image.h"
#include "qvplat/quarks/module.h"

#include <watchdog.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

using namespace e2e;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

constexpr const char* kLoad = "CabledPcie_LoadFirmwareImage";
// The built-in card's identifier at the cabled-PCIe driver.
constexpr uint16_t kCardId = 42;

struct UpdateKeptRunning {
    const char* how;
    bool held;
    uint32_t loadMs;
};
const UpdateKeptRunning kUpdates[] = {
    {"the image load held until the teardown has begun", true, 0},
    {"the image load taking its time", false, 300},
};

// The library may take a moment to leave the process's list after the unload.
bool libraryGone()
{
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kWatchdogDeadline;
    while (quarks::isModuleLoaded(qvhost::kShippedLibraryName) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !quarks::isModuleLoaded(qvhost::kShippedLibraryName);
}

class ExpertUnloadTest : public driver_test::SimulatedSystemTest {};

} // namespace

TEST_F(ExpertUnloadTest, TheHostLetsGoDuringAnUpdateAndNothingOfTheExpertRemains)
{
    for (const UpdateKeptRunning& update : kUpdates) {
        SCOPED_TRACE(update.how);
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        if (update.held)
            ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
        else
            ASSERT_EQ(qvkylsim_setFirmwareLoad(kCardId, update.loadMs, 0), QVKYLSIM_OK);

        auto library = std::make_unique<qvhost::ShippedLibrary>();
        ASSERT_NE(library->create(), nullptr) << library->failure();
        IcxSysExpert* made = nullptr;
        ASSERT_EQ(library->create()(&made), S_OK);
        Faces faces(CQVComPtr<IcxSysExpert>::Adopt(made));
        ASSERT_EQ(faces.expert->Initialize(), S_OK);
        IcxSysEnumStringList* names = nullptr;
        ASSERT_EQ(faces.expert->EnumItemNames(&names, 0), S_OK);
        ASSERT_EQ(takeNames(names), kDefaultItems);
        const std::string token = issueToken(*faces.firmware.Get());
        {
            const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
            ASSERT_EQ(updateCard(*faces.firmware.Get(), token, image.get()), S_OK);
        }
        ASSERT_EQ(qvkylsim_waitForCallCount(kLoad, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);

        std::thread host([&] {
            faces.release();
            library.reset();
        });
        // Lifted whatever happens, so that the host's thread ends.
        if (update.held) {
            EXPECT_EQ(qvkylsim_waitForCallCount("kylManager_finalize", 1, driver_test::kDeadlineMs),
                      QVKYLSIM_OK);
            EXPECT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
        }
        qvtest::finishesWithin([&] { host.join(); }, "the last Release and the unload");

        experttest::expectNothingLeft();
        EXPECT_TRUE(libraryGone());
        // The next case's reset would forget them.
        qvsim::test::expectNoContractBreaches();
    }
}

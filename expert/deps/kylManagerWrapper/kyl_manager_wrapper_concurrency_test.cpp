// The link-manager session closing while other threads read attributes through the wrapper, as
// the expert's destruction does while its queue threads may still be reading: the close waits for
// the reads under way, and a read after it fails without reaching the library.
#include "kyl_manager_wrapper_internal.h"

#include "deps/testing/simulated_system_fixture.h"
#include "qvdrivers/qvkylmgr.h"
#include "status/exception.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0;

namespace {

constexpr uint32_t kPciBus = 0x1006800;
constexpr uint32_t kHostText = 0x2006C00;

class LinkManagerSessionRaceTest : public driver_test::SimulatedSystemTest {};

// What one reader saw: reads that worked, and failures by code.
struct ReaderTally {
    int succeeded = 0;
    int withoutSession = 0;   // the wrapper had no session any more
    int closedUnderneath = 0; // the library no longer knew the session
    int other = 0;
};

} // namespace

TEST_F(LinkManagerSessionRaceTest, ReadsRacingFinalizeEitherWorkOrFailCleanly)
{
    uint32_t card = 0;
    ASSERT_EQ(qvkylsim_findDevice("KX16-0", &card), QVKYLSIM_OK);
    cKylManagerWrapperInternal wrapper;
    ASSERT_EQ(wrapper.initialize(), 0);

    // Each reader reads until it has seen the wrapper without a session; the readers hold the
    // main thread back until each has read once, so that finalize meets reads in flight.
    constexpr int kReaders = 3;
    std::atomic<int> started{0};
    std::vector<ReaderTally> tallies(kReaders);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            ReaderTally& tally = tallies[r];
            bool announced = false;
            for (int round = 0; tally.withoutSession == 0 && round < 1000000; ++round) {
                try {
                    int32_t bus = 0;
                    std::string text;
                    wrapper.getDeviceAttributeI32(card, kPciBus, bus);
                    wrapper.getDeviceAttributeUTF8(card, kHostText, text);
                    if (bus == 3) ++tally.succeeded;
                } catch (const qverr::Exception& e) {
                    if (e.code() == kKylManErrSoftwareFault)
                        ++tally.withoutSession;
                    else if (e.code() == qvkylmgr_api::kKylManErrInvalidSession)
                        ++tally.closedUnderneath;
                    else
                        ++tally.other;
                }
                if (!announced) {
                    announced = true;
                    started.fetch_add(1);
                }
            }
        });
    }
    // Watchdog: readers that never start fail the test instead of holding it up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started.load() < kReaders && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(started.load(), kReaders);
    wrapper.finalize();
    qvtest::joinWithin(readers, "the readers");

    // The close waited for the reads under way: none reached the library with a closed
    // session (the fixture also fails the test on any call that broke the driver contract).
    for (const ReaderTally& tally : tallies) {
        EXPECT_EQ(tally.withoutSession, 1) << "a reader did not see the session go";
        EXPECT_EQ(tally.closedUnderneath, 0);
        EXPECT_EQ(tally.other, 0);
    }
    EXPECT_EQ(openCounts().linkManagerSessions, 0u);
    uint64_t finalizes = 0;
    ASSERT_EQ(qvkylsim_getCallCount("kylManager_finalize", &finalizes), QVKYLSIM_OK);
    EXPECT_EQ(finalizes, 1u);
}

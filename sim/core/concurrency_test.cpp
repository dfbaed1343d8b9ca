// The four libraries and the control interface used from several threads at once, as the expert
// does: the host's threads, the task-queue threads, the plug-and-play worker and the firmware
// update thread. ThreadSanitizer watches this program.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <watchdog.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qvsim::test {
namespace {

using ConcurrencyTest = SimTest;

constexpr int kRounds = 200;

// Each worker reports the first call that did not answer what it should.
struct Failures {
    std::atomic<int> count{0};
    void check(bool ok) { count += ok ? 0 : 1; }
};

TEST_F(ConcurrencyTest, LibrariesAndControlFromManyThreads)
{
    ASSERT_EQ(qvkylsim_setFirmwareLoad(kKx16CardId, 0, 0), QVKYLSIM_OK);
    Failures failures;
    std::vector<std::thread> threads;

    // Link-manager readers.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            LinkSession link;
            for (int i = 0; i < kRounds; ++i) {
                uint64_t count = 0;
                failures.check(kylManager_getDeviceHandles(*link, nullptr, &count) == 0);
                std::vector<uint32_t> handles(count + 4);
                count = handles.size();
                failures.check(kylManager_getDeviceHandles(*link, handles.data(), &count) == 0);
                for (uint64_t d = 0; d < count; ++d) {
                    char text[qvkylmgr_api::kKylTextBufferSize];
                    const int32_t status = kylManager_getDeviceAttributeUTF8(
                        *link, handles[d], kLinkAttrChassisText, text);
                    // Another thread adds and removes a device meanwhile.
                    failures.check(status == 0 ||
                                   status == qvkylmgr_api::kKylManErrAttributeUnavailable ||
                                   status == qvkylmgr_api::kKylManErrInvalidParam);
                }
            }
        });
    }
    // Bridge lookups.
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            BridgeSession bridges;
            uint32_t bridge = 0;
            uint8_t bus = 0, device = 0, function = 0;
            failures.check(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,00", &bridge) == 0);
            failures.check(QvPciBrd_GetBridgeAddress(*bridges, bridge, &bus, &device, &function) ==
                               0 &&
                           bus == 0x1C);
        }
    });
    // A firmware update: opens, loads and applies.
    threads.emplace_back([&] {
        CabledSession cabled;
        const uint8_t image[] = {1, 2, 3};
        for (int i = 0; i < kRounds / 4; ++i) {
            uint16_t id = 0;
            failures.check(CabledPcie_OpenDeviceByPciLocation(*cabled, kKx16Location.bus,
                                                              kKx16Location.device,
                                                              kKx16Location.function, &id) == 0);
            failures.check(
                CabledPcie_LoadFirmwareImage(*cabled, id, 0, 0x1A30C0EE, image, sizeof image) == 0);
            failures.check(CabledPcie_ApplyFirmware(*cabled, 0, id) == 0);
            failures.check(CabledPcie_CloseDevice(*cabled, id) == 0);
        }
    });
    // The plug-and-play worker: waits, reopens after each invalidation, ends on cancel. The
    // session it waits on is replaced and closed under a lock that the canceller holds too, so
    // that a cancel never meets a closed session.
    std::mutex workerLock;
    uintptr_t workerSession = 0;
    std::atomic<bool> workerEnded{false};
    std::atomic<int> invalidations{0};
    threads.emplace_back([&] {
        TestStatus status;
        uintptr_t session = 0;
        {
            const std::lock_guard<std::mutex> hold(workerLock);
            session = workerSession = qvqpxi_openPXISession(0, status.record());
        }
        for (;;) {
            const uint32_t flags = qvqpxi_waitForSessionInvalidation(
                session, qvqpxi_api::kQpxiWaitForever, status.record());
            if ((flags & qvqpxi_api::kQpxiFlagCancelled) != 0 || status.status.code != 0) break;
            ++invalidations;
            const std::lock_guard<std::mutex> hold(workerLock);
            qvqpxi_close(session);
            session = workerSession = qvqpxi_openPXISession(0, status.record());
        }
        {
            const std::lock_guard<std::mutex> hold(workerLock);
            workerSession = 0;
            qvqpxi_close(session);
        }
        workerEnded = true;
        failures.check(status.status.code == 0);
    });
    // The control side: changes, invalidations. It starts once the worker waits, so that the
    // worker sees at least one invalidation however the threads are scheduled.
    std::thread control([&] {
        failures.check(qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", 1,
                                                 kDeadlineMs) == QVKYLSIM_OK);
        const uint32_t switchbox = deviceNamed("Switchbox-0");
        for (int i = 0; i < kRounds; ++i) {
            uint32_t added = 0;
            failures.check(qvkylsim_addDevice(2, "Transient", &added) == QVKYLSIM_OK);
            failures.check(qvkylsim_setDeviceAttributeText(switchbox, kLinkAttrChassisText,
                                                           i % 2 ? "odd" : "even") == QVKYLSIM_OK);
            failures.check(qvkylsim_invalidateChassisSessions(nullptr) == QVKYLSIM_OK);
            failures.check(qvkylsim_removeDevice(added) == QVKYLSIM_OK);
            QvKylSimOpenCounts counts{};
            failures.check(qvkylsim_getOpenCounts(&counts) == QVKYLSIM_OK);
        }
    });
    qvtest::finishesWithin(
        [&] {
            control.join();
            for (std::size_t i = 0; i + 1 < threads.size(); ++i)
                threads[i].join();
        },
        "the control side and the driver users");

    // The worker may be between sessions: cancel until it has ended.
    std::thread& worker = threads.back();
    qvtest::finishesWithin(
        [&] {
            while (!workerEnded) {
                const std::lock_guard<std::mutex> hold(workerLock);
                if (workerSession != 0) qvqpxi_cancelWaitForInvalidation(workerSession);
            }
            worker.join();
        },
        "cancelling the worker's waits until it ended");

    EXPECT_EQ(failures.count, 0);
    EXPECT_GT(invalidations, 0);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), static_cast<std::size_t>(kRounds / 4 * 2));
    const QvKylSimOpenCounts counts = openCounts();
    EXPECT_EQ(counts.linkManagerSessions + counts.bridgeSessions + counts.cabledPcieSessions +
                  counts.chassisHandles,
              0u);
}

} // namespace
} // namespace qvsim::test

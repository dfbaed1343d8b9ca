// Initialize and Shutdown of the shipped library: what a serving expert holds, what each failing
// construction step leaves (nothing: no thread, session or loaded driver library), and what a
// second Initialize does to the expert it replaces, whether it succeeds or fails.
#include "expert_host.h"

#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace e2e;

namespace {

// The expert's threads: the plug-and-play worker and the task queue's two.
constexpr std::size_t kExpertThreads = 3;

class ExpertLifecycleTest : public ExpertHostTest {
protected:
    // Waits until the worker has opened its chassis session and waits in it.
    static void waitForWorkerToWait(uint64_t waits = 1)
    {
        ASSERT_EQ(qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", waits,
                                            driver_test::kDeadlineMs),
                  QVKYLSIM_OK);
    }

    // What one serving expert holds.
    void expectOneExpertServing(IcxSysExpert* expert)
    {
        const QvKylSimOpenCounts open = openCounts();
        EXPECT_EQ(open.linkManagerSessions, 1u);
        EXPECT_EQ(open.cabledPcieSessions, 1u);
        EXPECT_EQ(open.chassisSessions, 1u);
        expectThreads(kExpertThreads);
        EXPECT_EQ(itemNames(expert), kDefaultItems);
    }
};

} // namespace

TEST_F(ExpertLifecycleTest, AServingExpertHoldsOneSessionOfEachLibraryAndThreeThreads)
{
    Faces faces = initializedExpert();
    waitForWorkerToWait();
    expectOneExpertServing(faces.expert.Get());

    EXPECT_EQ(faces.expert->Shutdown(), S_OK);
    expectNothingLeft();
    // Shutdown again, and forwarding without an expert.
    EXPECT_EQ(faces.expert->Shutdown(), S_OK);
    IcxSysEnumStringList* names = nullptr;
    EXPECT_EQ(faces.expert->EnumItemNames(&names, 0), E_UNEXPECTED);

    // The same adapter serves again after a new Initialize.
    ASSERT_EQ(faces.expert->Initialize(), S_OK);
    waitForWorkerToWait(2);
    expectOneExpertServing(faces.expert.Get());
}

TEST_F(ExpertLifecycleTest, TheFinalReleaseWithoutShutdownTakesEverythingDown)
{
    RecordingSink sink;
    Faces faces = initializedExpert();
    waitForWorkerToWait();
    ASSERT_EQ(faces.plugPlay->SetNotificationSink(&sink), S_OK);
    qvtest::finishesWithin([&] { faces.release(); }, "the final Release");
    EXPECT_EQ(sink.references(), 1u);
    expectNothingLeft();
}

// Without an expert there is no translation of the driver layer's codes: every failure of a first
// construction is E_FAIL.
TEST_F(ExpertLifecycleTest, AFailingConstructionStepLeavesNothingAndNoExpert)
{
    struct Case {
        const char* function;
        int32_t status;
        // A later step's call that must not have happened.
        const char* notReached;
    };
    const Case cases[] = {
        {"CabledPcie_OpenSession", qvcpcie_api::kCabledPcieErrUnavailable, "kylManager_initialize"},
        {"CabledPcie_OpenSession", qvcpcie_api::kCabledPcieErrInternal, "kylManager_initialize"},
        {"kylManager_initialize", qvkylmgr_api::kKylManErrInternal, "qvqpxi_openPXISession"},
        {"kylManager_initialize", qvkylmgr_api::kKylManErrInvalidSession, "qvqpxi_openPXISession"},
    };
    Faces faces(newExpert());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        qvkylsim_resetCallCounts();
        injectOnce(c.function, c.status);
        EXPECT_EQ(faces.expert->Initialize(), E_FAIL);
        EXPECT_EQ(callsOf(c.function), 1u);
        EXPECT_EQ(callsOf(c.notReached), 0u);
        expectNothingLeft();
        BSTR version = nullptr;
        EXPECT_EQ(faces.expert->GetVersion(&version), E_UNEXPECTED);
    }
}

TEST_F(ExpertLifecycleTest, ALinkManagerThatIsUnavailableStillLetsTheExpertServe)
{
    injectOnce("kylManager_initialize", qvkylmgr_api::kKylManWarnUnavailable);
    Faces faces = initializedExpert();
    waitForWorkerToWait();
    EXPECT_EQ(openCounts().linkManagerSessions, 1u);
    IcxSysEnumStringList* names = nullptr;
    const HRESULT listed = faces.expert->EnumItemNames(&names, 0);
    EXPECT_TRUE(listed == S_OK || listed == S_FALSE) << std::hex << listed;
    takeNames(listed == S_OK ? names : nullptr);
    EXPECT_EQ(faces.expert->Shutdown(), S_OK);
    expectNothingLeft();
}

TEST_F(ExpertLifecycleTest, ASecondInitializeReplacesTheExpertAfterTheNewOneIsComplete)
{
    RecordingSink sink; // outlives the adapter, which holds it to the end
    Faces faces = initializedExpert();
    waitForWorkerToWait();
    ASSERT_EQ(faces.plugPlay->SetNotificationSink(&sink), S_OK);
    ASSERT_EQ(itemNames(faces.expert.Get()), kDefaultItems);

    ASSERT_EQ(faces.expert->Initialize(), S_OK);
    // The new expert's session was opened before the old one's was closed.
    EXPECT_EQ(callsOf("kylManager_initialize"), 2u);
    EXPECT_EQ(callsOf("kylManager_finalize"), 1u);
    QvKylSimCallRecord opened{};
    QvKylSimCallRecord closed{};
    ASSERT_EQ(qvkylsim_getRecentCall("kylManager_initialize", 1, &opened), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_getRecentCall("kylManager_finalize", 0, &closed), QVKYLSIM_OK);
    EXPECT_LT(opened.sequence, closed.sequence);
    // The sink stays registered with the adapter.
    EXPECT_EQ(sink.references(), 2u);
    waitForWorkerToWait(2);
    expectOneExpertServing(faces.expert.Get());
}

TEST_F(ExpertLifecycleTest, AFailingReplacementKeepsTheExpertThatServes)
{
    Faces faces = initializedExpert();
    waitForWorkerToWait();
    ASSERT_EQ(itemNames(faces.expert.Get()), kDefaultItems);

    // The serving expert translates the failure of its replacement.
    injectOnce("CabledPcie_OpenSession", qvcpcie_api::kCabledPcieErrUnavailable);
    EXPECT_EQ(faces.expert->Initialize(), E_FAIL);
    injectOnce("kylManager_initialize", qvkylmgr_api::kKylManErrInternal);
    EXPECT_EQ(faces.expert->Initialize(), E_OUTOFMEMORY);
    // Neither replacement got as far as a session of its own.
    EXPECT_EQ(callsOf("kylManager_finalize"), 0u);
    expectOneExpertServing(faces.expert.Get());
    const CQVComPtr<IcxSysPropertyBag> bag = bagOf(faces.expert.Get(), kKx16);
    EXPECT_EQ(textOf(bag.Get(), kPropName), "KX16-0");
}

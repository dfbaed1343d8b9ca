// The expert's construction when its threads cannot be started: what no host can arrange through
// the export, since it needs a system that refuses to make a thread or to set a new thread's
// priority. Each of the three thread starts fails in turn, both ways (the task queue's two, then
// the worker's, which already runs when the setting of its priority fails); Initialize fails,
// and no thread, session or loaded driver library is left behind.
#include "source/kyl_confix_expert.h"

#include "confixcpp/com_ptr.h"
#include "confixcpp/create_expert_adapter.h"
#include "deps/testing/simulated_system_fixture.h"
#include "qvplat/protons/thread/thread_start_hook.h"
#include "qvplat/quarks/module.h"
#include "qvplat/quarks/process_threads.h"
#include "source/testing/expert_leftovers.h"

#include <watchdog.h>

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxexpert.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using nQvKylConfixExpert_15_0::nQVPLAT000::setThreadStartHook;
using nQvKylConfixExpert_15_0::nQVPLAT000::tThreadStartStep;

// Lets the first starts through and refuses one step of every later one.
struct StartRefusal {
    tThreadStartStep step;
    int allowedStarts;

    static bool refuse(tThreadStartStep step, void* context) noexcept
    {
        auto& refusal = *static_cast<StartRefusal*>(context);
        if (step != refusal.step) return false;
        return refusal.allowedStarts-- <= 0;
    }
};

class ExpertThreadStartTest : public driver_test::SimulatedSystemTest {
protected:
    void TearDown() override
    {
        setThreadStartHook(nullptr, nullptr);
        SimulatedSystemTest::TearDown();
    }
};

} // namespace

TEST_F(ExpertThreadStartTest, EachThreadThatCannotBeStartedFailsInitializeAndLeavesNothing)
{
    IcxSysExpert* made = nullptr;
    ASSERT_EQ(confixcpp::createExpertAdapter<nQvKylConfixExpert_15_0::cKylConfixExpert>(&made),
              S_OK);
    const CQVComPtr<IcxSysExpert> expert = CQVComPtr<IcxSysExpert>::Adopt(made);
    ASSERT_GT(quarks::countProcessThreads(), 0u);

    // 0 and 1 starts allowed: a thread of the task queue fails; 2: the worker's.
    for (const tThreadStartStep step : {tThreadStartStep::create, tThreadStartStep::setPriority}) {
        for (int allowedStarts = 0; allowedStarts <= 2; ++allowedStarts) {
            SCOPED_TRACE(allowedStarts);
            SCOPED_TRACE(step == tThreadStartStep::create ? "create" : "set the priority");
            StartRefusal refusal{step, allowedStarts};
            setThreadStartHook(&StartRefusal::refuse, &refusal);
            HRESULT answer = S_OK;
            qvtest::finishesWithin([&] { answer = expert->Initialize(); }, "Initialize");
            setThreadStartHook(nullptr, nullptr);
            EXPECT_EQ(answer, E_FAIL);
            experttest::expectExpertThreads(0);
            experttest::expectNothingLeft();
            // No expert was kept.
            BSTR version = nullptr;
            EXPECT_EQ(expert->GetVersion(&version), E_UNEXPECTED);
        }
    }

    // With threads that can be set up, the same adapter builds its expert.
    ASSERT_EQ(expert->Initialize(), S_OK);
    experttest::expectExpertThreads(3);
    EXPECT_EQ(expert->Shutdown(), S_OK);
    experttest::expectExpertThreads(0);
    experttest::expectNothingLeft();
}

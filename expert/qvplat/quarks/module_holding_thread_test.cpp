/*
 * Checks that a thread started through startModuleHoldingThread keeps its library loaded until its
 * routine has returned. The first test loads a helper library, gives it hooks into a static
 * report, starts the thread and drops its own reference while the routine is to wait for go. It
 * then follows the events in order: go lets the routine run, ran brings its answer, unloaded tells
 * that the library has gone. The other tests run a routine from the program itself and pass a null
 * routine.
 */
#include "qvplat/quarks/module_holding_thread.h"

#include "quarks_holding_test_module.h"
#include "qvplat/quarks/auto_reset_event.h"
#include "qvplat/quarks/module.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

constexpr uint32_t kGenerousMs = 60000;

using tWaitResult = quarks::tAutoResetEvent::tWaitResult;

// What the held thread of the test library reports.
struct tHeldReport {
    quarks::tAutoResetEvent go;
    quarks::tAutoResetEvent ran;
    quarks::tAutoResetEvent unloaded;
    std::atomic<int> answer{0};
    std::atomic<bool> gone{false};
    std::atomic<bool> wentBeforeRunning{false};

    tHoldingModuleHooks hooks() { return {this, &waitForGo, &reportRan, &reportUnloaded}; }

    static tHeldReport& of(void* context) { return *static_cast<tHeldReport*>(context); }
    static void waitForGo(void* context) { of(context).go.wait(kGenerousMs); }
    static void reportRan(void* context, int answer)
    {
        // Stored before the signal, so the test that wakes on ran already sees the answer.
        of(context).answer = answer;
        of(context).ran.signal();
    }
    static void reportUnloaded(void* context)
    {
        tHeldReport& report = of(context);
        // An answer still at 0 means the routine had not reported yet when the library went. Both
        // flags are set before the signal, so they are settled once the wait for unloaded returns.
        if (report.answer == 0) report.wentBeforeRunning = true;
        report.gone = true;
        report.unloaded.signal();
    }
};

TEST(ModuleHoldingThreadTest, TheThreadKeepsItsLibraryLoadedUntilItsRoutineHasReturned)
{
    // Outlives the library, which calls it as it goes; what an earlier run left is forgotten.
    static tHeldReport report;
    // The report is static and keeps its values when the test is repeated in one process, and a
    // leftover 42 would hide an early unload.
    report.answer = 0;
    report.gone = false;
    report.wentBeforeRunning = false;
    static tHoldingModuleHooks hooks;
    hooks = report.hooks();
    {
        quarks::tSystemError error;
        void* const library = quarks::loadModule(OLESTR("quarksholdingmodule.dll"), error);
        ASSERT_NE(library, nullptr) << error.api << " " << error.code << " " << error.message;
        const auto start = reinterpret_cast<tHoldingModuleStart>(
            quarks::moduleSymbol(library, kHoldingModuleStart, error));
        ASSERT_NE(start, nullptr) << error.message;
        ASSERT_EQ(start(&hooks), 1);
        // The test's own reference goes while the thread still waits to run the library's code.
        quarks::unloadModule(library);
    }
    EXPECT_FALSE(report.gone) << "the thread's reference keeps the library";
    // The signal stays set until a wait takes it, so a thread that reaches its wait late still
    // gets through.
    report.go.signal();
    ASSERT_EQ(report.ran.wait(kGenerousMs), tWaitResult::signalled);
    EXPECT_EQ(report.answer, 42);
    // The thread's reference was the last one: the library goes as the thread ends.
    ASSERT_EQ(report.unloaded.wait(kGenerousMs), tWaitResult::signalled);
    EXPECT_FALSE(report.wentBeforeRunning);
}

TEST(ModuleHoldingThreadTest, CodeOfTheProgramItselfRunsOnAHeldThreadToo)
{
    // Lives on this stack, so signalling done must be the thread's last use of it.
    struct tRun {
        quarks::tAutoResetEvent done;
        std::atomic<uint32_t> threadId{0};
    } run;
    ASSERT_TRUE(quarks::startModuleHoldingThread(
        [](void* context) {
            auto& self = *static_cast<tRun*>(context);
            self.threadId = quarks::currentThreadId();
            self.done.signal();
        },
        &run));
    ASSERT_EQ(run.done.wait(kGenerousMs), tWaitResult::signalled);
    EXPECT_NE(run.threadId, 0u);
    EXPECT_NE(run.threadId, quarks::currentThreadId());
}

TEST(ModuleHoldingThreadTest, ANullRoutineStartsNothing)
{
    EXPECT_FALSE(quarks::startModuleHoldingThread(nullptr, nullptr));
}

} // namespace

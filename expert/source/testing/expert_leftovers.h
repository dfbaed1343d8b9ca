// What an expert may leave behind once it is gone, or once its construction failed: its threads,
// sessions and handles of the simulated driver libraries, and the driver libraries loaded. The
// tests of the expert and the end-to-end tests look for all of them.
#pragma once

#include "qvkylsim/control.h"
#include "qvplat/quarks/module.h"
#include "qvplat/quarks/process_threads.h"

#include <watchdog.h>

#include <qvkylcfe/cxbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace experttest {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

// The four driver libraries the expert loads.
inline const quarks::tWideChar* const kDriverLibraries[] = {
    OLESTR("qvkylmgr.dll"), OLESTR("qvpcibrd.dll"), OLESTR("qvcpcie.dll"), OLESTR("qvqpxi.dll")};

// The names of the expert's threads begin so: the worker's and an update's "qvkylcfe", the task
// queue's "qvkylcfe::Worker". Only they are counted, since a system may start threads of its own
// in the process (Wine does, for a while, after some of its calls).
inline std::size_t expertThreads() noexcept
{
    return quarks::countProcessThreads("qvkylcfe");
}

// The expert's threads come to count: the count of a thread just joined may lag a moment behind
// on some systems, and a worker that ends by itself ends a moment after the call that made it
// end, so the count is read again until a deadline.
inline void expectExpertThreads(std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kWatchdogDeadline;
    while (expertThreads() != count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(expertThreads(), count);
}

// No session or handle of any driver library, no driver library loaded, no thread of an expert.
inline void expectNothingLeft()
{
    QvKylSimOpenCounts open{};
    ASSERT_EQ(qvkylsim_getOpenCounts(&open), QVKYLSIM_OK);
    EXPECT_EQ(open.linkManagerSessions, 0u);
    EXPECT_EQ(open.bridgeSessions, 0u);
    EXPECT_EQ(open.bridgeOpens, 0u);
    EXPECT_EQ(open.cabledPcieSessions, 0u);
    EXPECT_EQ(open.cabledPcieDeviceOpens, 0u);
    EXPECT_EQ(open.chassisHandles, 0u);
    for (const quarks::tWideChar* library : kDriverLibraries)
        EXPECT_FALSE(quarks::isModuleLoaded(library)) << "a driver library is still loaded";
    expectExpertThreads(0);
}

} // namespace experttest

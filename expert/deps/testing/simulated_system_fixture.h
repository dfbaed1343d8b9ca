// A fresh simulated system for every test of a driver wrapper, and short ways to look at it and
// arm it through its control interface.
#pragma once

#include "contract_breach_checks.h"
#include "qvkylsim/control.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace driver_test {

// Long enough for any simulated wait to end; a test waits this long only when a wait is lost.
constexpr uint32_t kDeadlineMs = 60000;

class SimulatedSystemTest : public ::testing::Test {
protected:
    // The built-in topology, nothing injected, every count at 0. A call that breaks the driver
    // contract is not written out: TearDown names it in the test's failure.
    void SetUp() override
    {
        qvkylsim_echoContractBreaches(0);
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    }
    // A test fails for every call that broke the driver contract; whatever it armed ends with it.
    void TearDown() override
    {
        qvsim::test::expectNoContractBreaches();
        EXPECT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    }

    static uint64_t callsOf(const char* function)
    {
        uint64_t count = 0;
        EXPECT_EQ(qvkylsim_getCallCount(function, &count), QVKYLSIM_OK) << function;
        return count;
    }

    static QvKylSimOpenCounts openCounts()
    {
        QvKylSimOpenCounts counts{};
        EXPECT_EQ(qvkylsim_getOpenCounts(&counts), QVKYLSIM_OK);
        return counts;
    }

    // Makes function answer status on its next call (after skipCalls calls as usual).
    static void injectOnce(const char* function, int32_t status, uint32_t skipCalls = 0)
    {
        ASSERT_EQ(qvkylsim_injectStatus(function, status, skipCalls, QVKYLSIM_ONCE), QVKYLSIM_OK)
            << function;
    }

    static void injectFaultOnce(const char* function, int32_t fault, uint32_t amount)
    {
        ASSERT_EQ(qvkylsim_injectFault(function, fault, amount, QVKYLSIM_ONCE), QVKYLSIM_OK)
            << function;
    }
};

} // namespace driver_test

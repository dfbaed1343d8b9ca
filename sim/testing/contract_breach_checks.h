// What the simulated system recorded of calls that broke the driver contract, for tests: every
// fixture over the simulated system fails a test that left a breach behind, naming each call, and
// a test that breaks the contract on purpose (to see how a library answers) takes the breaches it
// expects.
#pragma once

#include "qvkylsim/control.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim::test {

// The breaches recorded since the last reset or clear, oldest first; clears the record.
inline std::vector<std::string> takeContractBreaches()
{
    std::vector<std::string> breaches;
    const uint64_t count = qvkylsim_getContractBreachCount();
    char text[512];
    for (std::size_t i = 0; i < count; ++i) {
        if (qvkylsim_getContractBreach(i, text, sizeof text) != QVKYLSIM_OK) {
            breaches.push_back("... and " + std::to_string(count - i) + " more");
            break;
        }
        breaches.emplace_back(text);
    }
    qvkylsim_clearContractBreaches();
    return breaches;
}

// Fails the running test once for each breach recorded, naming the call; clears the record.
inline void expectNoContractBreaches()
{
    for (const std::string& breach : takeContractBreaches())
        ADD_FAILURE() << "a driver call broke the driver contract: " << breach;
}

// Expects exactly the breaches listed, in their order, each found by a part of its text (such as
// "kylManager_finalize(0x1): session 0x1 was never given out" or just "was never given out");
// clears the record.
inline void expectContractBreaches(std::initializer_list<std::string_view> parts)
{
    const std::vector<std::string> breaches = takeContractBreaches();
    std::string all;
    for (const std::string& breach : breaches)
        all += "\n  " + breach;
    ASSERT_EQ(breaches.size(), parts.size()) << "the breaches recorded:" << all;
    std::size_t i = 0;
    for (const std::string_view part : parts) {
        EXPECT_NE(breaches[i].find(part), std::string::npos)
            << "breach " << i << " lacks '" << part << "'; the breaches recorded:" << all;
        ++i;
    }
}

} // namespace qvsim::test

// For the tests that read the runtime version from the registry: the value written for a test,
// and its key removed before and after it, so that nothing one test (or an earlier run in the
// same registry) wrote is read by another.
#pragma once

#include "pxidrivertools/registry/user/registry_string.h"
#include "qvplat/quarks/code_page.h"
#include "qvplat/quarks/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace registrytest {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

class RuntimeVersionTest : public testing::Test {
protected:
    void SetUp() override { removeKey(); }
    void TearDown() override { removeKey(); }

    static void removeKey()
    {
        const uint32_t error =
            quarks::deleteLocalMachineKey(nQvPxiDriverTools_1_0::kRuntimeVersionKey);
        ASSERT_TRUE(error == 0 || error == quarks::kWin32ErrorFileNotFound) << error;
    }

    static void writeValue(uint32_t type, const std::string& bytes)
    {
        ASSERT_EQ(quarks::writeLocalMachineValue(nQvPxiDriverTools_1_0::kRuntimeVersionKey,
                                                 nQvPxiDriverTools_1_0::kRuntimeVersionValue, type,
                                                 bytes.data(), uint32_t(bytes.size())),
                  0u);
    }

    // Whether the platform's ANSI code page has no characters for these bytes (some do).
    static bool ansiCodePageRefuses(const std::string& bytes)
    {
        uint32_t error = 0;
        return quarks::multiByteToWide(quarks::kCodePageAnsi, quarks::kMultiByteFailOnInvalid,
                                       bytes.c_str(), -1, nullptr, 0, error) == 0;
    }
};

} // namespace registrytest

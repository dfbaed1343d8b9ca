// The install check against the registry value it reads. The value is written for each case and
// its key removed before and after, so that nothing an earlier run left is read.
#include "source/tessel_install_checker.h"

#include "failing_allocator.h"
#include "pxidrivertools/registry/user/runtime_version_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace quarks = registrytest::quarks;
using nQvKylConfixExpert_15_0::cTesselInstallChecker;
using nQvKylConfixExpert_15_0::kTesselBeforeMajor15;
using nQvKylConfixExpert_15_0::kTesselMajor15OrLater;
using nQvKylConfixExpert_15_0::kTesselNotInstalled;
using nQvPxiDriverTools_1_0::kRuntimeVersionKey;
using nQvPxiDriverTools_1_0::kRuntimeVersionValue;

class TesselInstallCheckerTest : public registrytest::RuntimeVersionTest {
protected:
    cTesselInstallChecker m_checker;
};

TEST_F(TesselInstallCheckerTest, NothingToReadIsNotInstalled)
{
    EXPECT_EQ(m_checker.getInstallState(), kTesselNotInstalled) << "no key";
    writeValue(quarks::kRegistryTypeString, "15.0");
    ASSERT_EQ(quarks::deleteLocalMachineValue(kRuntimeVersionKey, kRuntimeVersionValue), 0u);
    EXPECT_EQ(m_checker.getInstallState(), kTesselNotInstalled) << "key without the value";
    // Bytes the ANSI code page has no character for fail the read as a whole (where the code page
    // has characters for them, they are read).
    const std::string bytes = "15\xff\xfe\x80";
    const bool platformRefuses = ansiCodePageRefuses(bytes);
    writeValue(quarks::kRegistryTypeString, bytes);
    EXPECT_EQ(m_checker.getInstallState(),
              platformRefuses ? kTesselNotInstalled : kTesselMajor15OrLater)
        << "unreadable text";
}

// The major number is what "%02u" scans from the start of the text.
TEST_F(TesselInstallCheckerTest, TheMajorNumberDecides)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        uint32_t state;
    };
    using namespace std::string_literals;
    const Case kCases[] = {
        {"major 14", quarks::kRegistryTypeString, "14.5.0f1"s, kTesselBeforeMajor15},
        {"major 15", quarks::kRegistryTypeString, "15.0.3"s, kTesselMajor15OrLater},
        {"a year: its first two digits", quarks::kRegistryTypeString, "2024.1"s,
         kTesselMajor15OrLater},
        {"one digit", quarks::kRegistryTypeString, "9.1"s, kTesselBeforeMajor15},
        // Only a text that begins with a digit has a major number: no blank, no sign.
        {"white space first: no number, so 0", quarks::kRegistryTypeString, " \t16.0"s,
         kTesselBeforeMajor15},
        {"a plus first: no number, so 0", quarks::kRegistryTypeString, "+15.0"s,
         kTesselBeforeMajor15},
        {"a minus first: no number, so 0", quarks::kRegistryTypeString, "-1"s,
         kTesselBeforeMajor15},
        {"a letter first: no number, so 0", quarks::kRegistryTypeString, "v15.0"s,
         kTesselBeforeMajor15},
        {"an empty text: no number, so 0", quarks::kRegistryTypeString, ""s, kTesselBeforeMajor15},
        {"the first string of a multi-string", quarks::kRegistryTypeMultiString,
         "15.1\0"
         "12.0\0\0"s,
         kTesselMajor15OrLater},
    };
    for (const Case& c : kCases) {
        writeValue(c.type, c.bytes);
        EXPECT_EQ(m_checker.getInstallState(), c.state) << c.what;
    }
}

// Running out of memory anywhere in the check answers "not installed" and lets nothing out.
TEST_F(TesselInstallCheckerTest, RunningOutOfMemoryIsNotInstalled)
{
    writeValue(quarks::kRegistryTypeString, "15.0.3 with a text long enough to need a buffer");
    uint32_t state = 0;
    const long runs = qvtest::forEachAllocationFailure(
        [&] { state = m_checker.getInstallState(); },
        [&](bool refused) {
            EXPECT_EQ(state, refused ? kTesselNotInstalled : kTesselMajor15OrLater);
        });
    EXPECT_GT(runs, 1) << "the check allocates";
    EXPECT_EQ(m_checker.getInstallState(), kTesselMajor15OrLater);
}

} // namespace

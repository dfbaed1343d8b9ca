#include "registry_string.h"

#include "failing_allocator.h"
#include "qvplat/quarks/code_page.h"
#include "qvplat/quarks/registry.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using nQvPxiDriverTools_1_0::kRuntimeVersionKey;
using nQvPxiDriverTools_1_0::kRuntimeVersionValue;
using nQvPxiDriverTools_1_0::readRegistryString;
using qverr::tPlatStatus;

// The value is written for a test, and its key removed before and after it, so that nothing one
// test (or an earlier run in the same registry) wrote is read by another.
class RuntimeVersionValue : public testing::Test {
protected:
    void SetUp() override { removeKey(); }
    void TearDown() override { removeKey(); }

    static void removeKey()
    {
        const uint32_t error = quarks::deleteLocalMachineKey(kRuntimeVersionKey);
        ASSERT_TRUE(error == 0 || error == quarks::kWin32ErrorFileNotFound) << error;
    }

    static void writeValue(uint32_t type, const std::string& bytes)
    {
        ASSERT_EQ(quarks::writeLocalMachineValue(kRuntimeVersionKey, kRuntimeVersionValue, type,
                                                 bytes.data(), uint32_t(bytes.size())),
                  0u);
    }

    static void expectNotFound(const char* what)
    {
        uint32_t type = 99;
        std::string text = "previous";
        tPlatStatus status;
        readRegistryString(type, text, status);
        EXPECT_EQ(status.code, -52006) << what;
        EXPECT_STREQ(status.component, "qvkylcfe") << what;
        EXPECT_EQ(type, 0u) << what;
        EXPECT_EQ(text, "") << what;
    }
};

TEST_F(RuntimeVersionValue, MissingKeyOrValueGivesEmptyTextAndNotFound)
{
    quarks::tRegistryKey key = nullptr;
    ASSERT_EQ(quarks::openLocalMachineKey(kRuntimeVersionKey, quarks::kRegistryReadAccess, key),
              quarks::kWin32ErrorFileNotFound);
    expectNotFound("missing key");

    writeValue(quarks::kRegistryTypeString, "15.0");
    ASSERT_EQ(quarks::deleteLocalMachineValue(kRuntimeVersionKey, kRuntimeVersionValue), 0u);
    expectNotFound("missing value");
}

TEST_F(RuntimeVersionValue, ReadsEveryKindOfValue)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        std::string text;
    };
    using namespace std::string_literals;
    const Case kCases[] = {
        {"string", quarks::kRegistryTypeString, "15.0.1\0"s, "15.0.1"},
        {"string without its NUL", quarks::kRegistryTypeString, "15.0.1"s, "15.0.1"},
        {"empty string", quarks::kRegistryTypeString, ""s, ""},
        {"NUL only", quarks::kRegistryTypeString, "\0"s, ""},
        {"expandable string", quarks::kRegistryTypeExpandString, "%Root%\\14.5\0"s, "%Root%\\14.5"},
        {"multi-string", quarks::kRegistryTypeMultiString, "2024.1\0second\0\0"s, "2024.1"},
        {"multi-string without NULs", quarks::kRegistryTypeMultiString, "2024.1\0second"s,
         "2024.1"},
        {"multi-string of one character", quarks::kRegistryTypeMultiString, "7"s, "7"},
        {"binary", quarks::kRegistryTypeBinary, "\xff\x01\x80z"s, "\xff\x01\x80z"},
        {"binary up to its first NUL", quarks::kRegistryTypeBinary, "ab\0cd"s, "ab"},
        {"empty binary", quarks::kRegistryTypeBinary, ""s, ""},
    };
    for (const Case& c : kCases) {
        writeValue(c.type, c.bytes);
        uint32_t type = 0;
        std::string text = "previous";
        tPlatStatus status;
        readRegistryString(type, text, status);
        EXPECT_EQ(status.code, 0) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST_F(RuntimeVersionValue, ConvertsNonAsciiTextToUtf8)
{
    // The value holds the text in the platform's ANSI code page, made through that code page.
    char ansi[32] = {};
    uint32_t error = 0;
    ASSERT_GT(quarks::wideToMultiByte(quarks::kCodePageAnsi, 0, OLESTR("15.0 \u00e9t\u00e9"), -1,
                                      ansi, int(sizeof ansi), error),
              0);
    writeValue(quarks::kRegistryTypeString, ansi);
    uint32_t type = 0;
    std::string text;
    tPlatStatus status;
    readRegistryString(type, text, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(text, "15.0 \xc3\xa9t\xc3\xa9");
}

// Bytes that are no text in the ANSI code page fail the conversion with nothing read.
TEST_F(RuntimeVersionValue, TextTheCodePageRefusesIsInvalidData)
{
    const std::string bytes = "15\xff\xfe\x80";
    uint32_t error = 0;
    const bool platformRefuses =
        quarks::multiByteToWide(quarks::kCodePageAnsi, quarks::kMultiByteFailOnInvalid,
                                bytes.c_str(), -1, nullptr, 0, error) == 0;
    writeValue(quarks::kRegistryTypeString, bytes);
    uint32_t type = 0;
    std::string text = "previous";
    tPlatStatus status;
    readRegistryString(type, text, status);
    if (platformRefuses) {
        EXPECT_EQ(status.code, qverr::kToolsErrInvalidData);
        EXPECT_EQ(type, 0u);
        EXPECT_EQ(text, "");
    } else {
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(text.substr(0, 2), "15");
    }
}

TEST_F(RuntimeVersionValue, StatusAlreadyInErrorReadsNothing)
{
    writeValue(quarks::kRegistryTypeString, "15.0");
    tPlatStatus status;
    QVPLAT_SET(status, qverr::kToolsErrInvalidData);
    uint32_t type = 99;
    std::string text = "previous";
    readRegistryString(type, text, status);
    EXPECT_EQ(status.code, qverr::kToolsErrInvalidData);
    EXPECT_EQ(type, 99u);
    EXPECT_EQ(text, "previous");
}

TEST_F(RuntimeVersionValue, RunningOutOfMemoryIsRecorded)
{
    const std::string version = "15.0.1 with a text longer than the small buffer";
    writeValue(quarks::kRegistryTypeString, version);
    uint32_t type = 0;
    std::string text;
    tPlatStatus status;
    qvtest::forEachAllocationFailure(
        [&] {
            text.clear();
            status = tPlatStatus();
            readRegistryString(type, text, status);
        },
        [&](bool refused) {
            if (refused) {
                EXPECT_TRUE(status.isError());
                EXPECT_EQ(type, 0u);
                EXPECT_EQ(text, "");
            } else {
                EXPECT_EQ(status.code, 0);
                EXPECT_EQ(text, version);
            }
        });
}

} // namespace

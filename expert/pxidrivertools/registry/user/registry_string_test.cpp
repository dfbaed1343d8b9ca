/*
 * These tests write a real value through the registry layer, read it back with readRegistryString
 * and compare the type, text and status. Failures and changes between reads are produced by a
 * scoped hook that the registry layer consults before a read, so the reader itself runs
 * unmodified. Outputs are often preset to 99 and "previous", which shows whether the reader
 * cleared them or left them alone.
 */
#include "registry_string.h"
#include "runtime_version_test_support.h"

#include "failing_allocator.h"
#include "qvplat/quarks/code_page.h"
#include "qvplat/quarks/registry.h"
#include "qvplat/quarks/registry_read_hook.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using nQvPxiDriverTools_1_0::kRuntimeVersionKey;
using nQvPxiDriverTools_1_0::kRuntimeVersionValue;
using nQvPxiDriverTools_1_0::readRegistryString;
using quarks::tRegistryRead;
using qverr::tPlatStatus;

// Steps into the registry's reads while it lives: answer(read) is what each read answers instead
// of the system, 0 letting it go ahead.
class ScopedRegistryReadHook {
public:
    // The hook is registered with this object's address, which is why the class cannot be copied
    // and must stay in place while it is active.
    explicit ScopedRegistryReadHook(std::function<uint32_t(tRegistryRead)> answer)
        : m_answer(std::move(answer))
    {
        quarks::setRegistryReadHook(&call, this);
    }
    // The hook is cleared, not restored to an earlier one, so two of these objects must not
    // overlap.
    ~ScopedRegistryReadHook() { quarks::setRegistryReadHook(nullptr, nullptr); }
    ScopedRegistryReadHook(const ScopedRegistryReadHook&) = delete;
    ScopedRegistryReadHook& operator=(const ScopedRegistryReadHook&) = delete;

private:
    // A plain function serves as the callback, and the context pointer leads back to the object.
    // Since it is noexcept, an exception thrown by the answer would end the program.
    static uint32_t call(tRegistryRead read, void* context) noexcept
    {
        return static_cast<ScopedRegistryReadHook*>(context)->m_answer(read);
    }

    // The tests' lambdas capture by reference, so what they capture must outlive this object.
    std::function<uint32_t(tRegistryRead)> m_answer;
};

class RuntimeVersionValue : public registrytest::RuntimeVersionTest {
protected:
    // The reader failed with code: nothing read, and the failure recorded at the reader's site.
    static void expectFailure(int32_t code, const std::string& what)
    {
        // Values the reader would not produce on failure, so that the checks below prove it reset
        // both outputs.
        uint32_t type = 99;
        std::string text = "previous";
        tPlatStatus status;
        readRegistryString(type, text, status);
        EXPECT_EQ(status.code, code) << what;
        EXPECT_STREQ(status.component, "qvkylcfe") << what;
        // Only part of the path is searched for, as the recorded file may carry directories in
        // front of the name.
        EXPECT_NE(std::string(status.file).find("registry_string.cpp"), std::string::npos)
            << status.file << ": " << what;
        EXPECT_GT(status.line, 0u) << what;
        EXPECT_EQ(type, 0u) << what;
        EXPECT_EQ(text, "") << what;
    }

    // The mapped code must survive here: the generic failure recorded after it replaces a warning
    // but not an error.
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
    // Confirms that the test starts without the key; otherwise the first check would not exercise
    // a failing open.
    ASSERT_EQ(quarks::openLocalMachineKey(kRuntimeVersionKey, quarks::kRegistryReadAccess, key),
              quarks::kWin32ErrorFileNotFound);
    expectNotFound("missing key");

    // With the key present and only the value gone, the open succeeds and the size query is the
    // read that fails.
    writeValue(quarks::kRegistryTypeString, "15.0");
    ASSERT_EQ(quarks::deleteLocalMachineValue(kRuntimeVersionKey, kRuntimeVersionValue), 0u);
    expectNotFound("missing value");
}

// Whichever of the three reads fails, its Win32 error goes through the mapping table, and the
// generic failure recorded after it turns a warning of the table into an error: a failed read
// never ends as success.
TEST_F(RuntimeVersionValue, AFailedReadIsRecordedThroughTheMappingTable)
{
    struct Failure {
        uint32_t win32Error;
        int32_t code;
        const char* what;
    };
    // The rows for 5 and 8 map to errors, which stay as they are. The row for 997 maps to a
    // warning, so the generic failure shows through instead.
    const Failure kFailures[] = {
        {5, -52009, "access denied"},
        {997, -52003, "I/O pending, a warning in the table"},
        {8, -52000, "not enough memory"},
        {1784, -52003, "a number not in the table"},
    };
    // Listed in the order in which the reader makes them; the reads before the failing one get 0
    // and go ahead, so each of the twelve combinations stops at a different step or with a
    // different error.
    const tRegistryRead kReads[] = {tRegistryRead::openKey, tRegistryRead::querySize,
                                    tRegistryRead::queryData};
    writeValue(quarks::kRegistryTypeString, "15.0");
    for (const tRegistryRead failing : kReads) {
        for (const Failure& failure : kFailures) {
            // The hook lives for one combination only, so the next one starts with nothing
            // installed.
            const ScopedRegistryReadHook hook(
                [&](tRegistryRead read) { return read == failing ? failure.win32Error : 0u; });
            expectFailure(failure.code,
                          std::string(failure.what) + ", read " + std::to_string(int(failing)));
        }
    }
}

// The value changes between the size query and the read of its data. Grown, it no longer fits the
// buffer sized by the first answer: the read fails as the system answers (more data, a number not
// in the table) with nothing read. Shrunk or as long, it is read as it is by then.
TEST_F(RuntimeVersionValue, AValueThatChangesBetweenTheTwoReads)
{
    struct Case {
        const char* what;
        std::string replacement;
        int32_t code;
        std::string text;
    };
    const Case kCases[] = {
        {"grown", "15.0.1 and a good deal longer", -52003, ""},
        {"shrunk", "9", 0, "9"},
        {"as long", "16.1", 0, "16.1"},
    };
    for (const Case& c : kCases) {
        writeValue(quarks::kRegistryTypeString, "15.0");
        // The new value is written just before the data is read, after the size of "15.0" has been
        // reported. The write's own result is returned, so 0 lets the read continue and a failed
        // write would show up as a failed read.
        const ScopedRegistryReadHook hook([&](tRegistryRead read) {
            if (read == tRegistryRead::queryData)
                return quarks::writeLocalMachineValue(
                    kRuntimeVersionKey, kRuntimeVersionValue, quarks::kRegistryTypeString,
                    c.replacement.data(), uint32_t(c.replacement.size()));
            return 0u;
        });
        // A row that expects an error is checked by expectFailure, whose call to the reader
        // triggers the same hook.
        if (c.code != 0) {
            expectFailure(c.code, c.what);
            continue;
        }
        uint32_t type = 0;
        std::string text;
        tPlatStatus status;
        readRegistryString(type, text, status);
        EXPECT_EQ(status.code, 0) << c.what;
        EXPECT_EQ(type, quarks::kRegistryTypeString) << c.what;
        // For "9" the reader cuts its buffer to the one byte received, so nothing of the longer
        // size remains in the text.
        EXPECT_EQ(text, c.text) << c.what;
    }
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
    // The s suffix keeps embedded and trailing NULs, so "15.0.1\0"s is seven bytes long. The rows
    // without NULs exercise the terminator: "7" as a multi-string gets two of them and still reads
    // as "7". Binary rows skip the code page conversion, so bytes such as \xff come back
    // unchanged.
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
        // The preset makes the rows with an empty result meaningful, as the old text has to
        // disappear.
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
    // In UTF-8 the character U+00E9 takes the two bytes C3 A9, so the unconverted ANSI bytes would
    // not match.
    EXPECT_EQ(text, "15.0 \xc3\xa9t\xc3\xa9");
}

// Bytes that are no text in the ANSI code page fail the conversion with nothing read.
TEST_F(RuntimeVersionValue, TextTheCodePageRefusesIsInvalidData)
{
    const std::string bytes = "15\xff\xfe\x80";
    // The outcome depends on the system: FF and FE never occur in UTF-8, so a UTF-8 code page can
    // refuse them, while a single-byte one may map them to characters.
    const bool platformRefuses = ansiCodePageRefuses(bytes);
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
        // Only the ASCII start is compared, because what the other bytes become depends on the
        // code page.
        EXPECT_EQ(text.substr(0, 2), "15");
    }
}

TEST_F(RuntimeVersionValue, StatusAlreadyInErrorReadsNothing)
{
    // A readable value is in place, so outputs left untouched can only come from the early return.
    writeValue(quarks::kRegistryTypeString, "15.0");
    tPlatStatus status;
    QVPLAT_SET(status, qverr::kToolsErrInvalidData);
    uint32_t type = 99;
    std::string text = "previous";
    readRegistryString(type, text, status);
    EXPECT_EQ(status.code, qverr::kToolsErrInvalidData);
    // Unlike a failure during the read, an error on entry returns before the outputs are reset.
    EXPECT_EQ(type, 99u);
    EXPECT_EQ(text, "previous");
}

TEST_F(RuntimeVersionValue, RunningOutOfMemoryIsRecorded)
{
    // At 47 characters the text is too long for the usual in-place storage of std::string, so the
    // final assignment to the output has to allocate too and its bad_alloc path is reached.
    const std::string version = "15.0.1 with a text longer than the small buffer";
    writeValue(quarks::kRegistryTypeString, version);
    uint32_t type = 0;
    std::string text;
    tPlatStatus status;
    qvtest::forEachAllocationFailure(
        [&] {
            text.clear();
            // An error kept from the previous run would make the reader return at once.
            status = tPlatStatus();
            readRegistryString(type, text, status);
        },
        [&](bool refused) {
            if (refused) {
                // Allocation can fail in several steps of the reader, so only the presence of an
                // error is required here, not one particular code.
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

/*
 * Exercises the registry through its public functions, writing real values and reading them back.
 * Each test starts from an empty pair of keys: the fixture deletes them before and after, and
 * write creates the key again on first use. Reading then goes through a tOpenKey, whose error is
 * checked before its handle is used. The tests share the same key names below one root, so two
 * runs at once on that root would disturb each other.
 */
#include "qvplat/quarks/registry.h"

#include "registry_test_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

constexpr const char* kParentKey = "SOFTWARE\\QvQuarksTest";
constexpr const char* kKey = "SOFTWARE\\QvQuarksTest\\Values";

// Holds an open key for a scope.
class tOpenKey {
public:
    explicit tOpenKey(const char* subKey)
        : m_error(quarks::openLocalMachineKey(subKey, quarks::kRegistryReadAccess, m_key))
    {
    }
    ~tOpenKey() { quarks::closeKey(m_key); }
    // A copy would close the same handle a second time.
    tOpenKey(const tOpenKey&) = delete;
    tOpenKey& operator=(const tOpenKey&) = delete;

    uint32_t error() const { return m_error; }
    quarks::tRegistryKey get() const { return m_key; }

private:
    // Must stay declared before m_error: members are initialized in declaration order, and opening
    // the key for m_error writes the handle here. The other way round, the null would overwrite
    // the handle just opened.
    quarks::tRegistryKey m_key = nullptr;
    uint32_t m_error;
};

// Every test starts without the test keys and leaves none behind.
class RegistryTest : public ::testing::Test {
protected:
    // Runs before the first SetUp, so the root is chosen before any key is deleted or written.
    static void SetUpTestSuite() { useTestRegistryRootWhenUnset(); }
    void SetUp() override { removeTestKeys(); }
    void TearDown() override { removeTestKeys(); }

    static void removeTestKeys()
    {
        // The subkey goes first, because a key that still has subkeys is not deleted. The answers
        // are ignored: before a test the keys are normally missing.
        quarks::deleteLocalMachineKey(kKey);
        quarks::deleteLocalMachineKey(kParentKey);
    }

    static void write(const char* name, uint32_t type, const std::string& bytes)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(
            quarks::writeLocalMachineValue(kKey, name, type, bytes.data(), uint32_t(bytes.size())),
            0u)
            << name;
    }
};

TEST_F(RegistryTest, AValueIsReadAsTheSystemReadsIt)
{
    // The explicit length keeps the terminating null as part of the value: four characters and the
    // null make 5 bytes. Without it the string would stop at 4.
    const std::string version("26.3\0", 5);
    write("RuntimeVersion", quarks::kRegistryTypeString, version);
    const tOpenKey key(kKey);
    ASSERT_EQ(key.error(), 0u);

    // Without a buffer: the size and type only.
    uint32_t type = 0;
    uint32_t size = 0;
    EXPECT_EQ(quarks::queryValue(key.get(), "RuntimeVersion", &type, nullptr, &size), 0u);
    EXPECT_EQ(size, version.size());
    EXPECT_EQ(type, quarks::kRegistryTypeString);

    // A buffer too small: the size needed.
    uint8_t small[2] = {};
    // size carries the buffer's capacity in and the value's size out, so it is set again before
    // each call. Here 2 goes in and 5 comes back.
    size = sizeof small;
    EXPECT_EQ(quarks::queryValue(key.get(), "RuntimeVersion", &type, small, &size),
              quarks::kWin32ErrorMoreData);
    EXPECT_EQ(size, version.size());

    uint8_t data[16] = {};
    size = sizeof data;
    // Cleared so that the check below proves this call filled it in, not an earlier one.
    type = 0;
    EXPECT_EQ(quarks::queryValue(key.get(), "RuntimeVersion", &type, data, &size), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), version);
    EXPECT_EQ(type, quarks::kRegistryTypeString);
}

TEST_F(RegistryTest, EachValueKeepsItsTypeAndBytes)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // The bytes include nulls at the start, in the middle and at the end, and one value has none
    // at all, so a reader or writer that treated them as C strings would fail.
    const Case kValues[] = {
        {"Text", quarks::kRegistryTypeString, std::string("abc\0", 4)},
        {"Path", quarks::kRegistryTypeExpandString, std::string("%ROOT%\\x\0", 9)},
        {"Blob", quarks::kRegistryTypeBinary, std::string("\x00\x01\xFF\x7F", 4)},
        {"List", quarks::kRegistryTypeMultiString, std::string("a\0bc\0\0", 6)},
        {"Empty", quarks::kRegistryTypeBinary, std::string()},
        // Rewritten below with another type.
        {"Changed", quarks::kRegistryTypeBinary, std::string("\x01", 1)},
    };
    for (const Case& c : kValues)
        write(c.name, c.type, c.bytes);
    // Both type and length change, from one binary byte to nine bytes of text, so anything left of
    // the old value would show.
    write("Changed", quarks::kRegistryTypeString, std::string("now text\0", 9));

    const tOpenKey key(kKey);
    ASSERT_EQ(key.error(), 0u);
    for (const Case& c : kValues) {
        const bool changed = std::string(c.name) == "Changed";
        const uint32_t expectedType = changed ? quarks::kRegistryTypeString : c.type;
        const std::string expected = changed ? std::string("now text\0", 9) : c.bytes;
        uint32_t type = 0;
        // Larger than the longest value, 9 bytes, so no read runs short; for "Empty" size must
        // come back as 0.
        std::vector<uint8_t> data(32);
        uint32_t size = uint32_t(data.size());
        ASSERT_EQ(quarks::queryValue(key.get(), c.name, &type, data.data(), &size), 0u) << c.name;
        EXPECT_EQ(type, expectedType) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), size), expected) << c.name;
    }
}

TEST_F(RegistryTest, WhatIsNotThereAnswersFileNotFound)
{
    // Starts as a non-null dummy, so the null check below shows that the failed open itself
    // cleared it.
    quarks::tRegistryKey missing = reinterpret_cast<quarks::tRegistryKey>(1);
    EXPECT_EQ(quarks::openLocalMachineKey("SOFTWARE\\QvQuarksTest\\NoSuchKey",
                                          quarks::kRegistryReadAccess, missing),
              quarks::kWin32ErrorFileNotFound);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(quarks::deleteLocalMachineValue("SOFTWARE\\QvQuarksTest\\NoSuchKey", "Value"),
              quarks::kWin32ErrorFileNotFound);

    // Writing another value creates the key, so the failure below comes from the missing value and
    // not from a missing key.
    write("Present", quarks::kRegistryTypeString, std::string("x\0", 2));
    const tOpenKey key(kKey);
    ASSERT_EQ(key.error(), 0u);
    uint32_t size = 0;
    EXPECT_EQ(quarks::queryValue(key.get(), "Absent", nullptr, nullptr, &size),
              quarks::kWin32ErrorFileNotFound);
}

TEST_F(RegistryTest, ADeletedValueIsGone)
{
    write("Doomed", quarks::kRegistryTypeBinary, std::string("\x05", 1));
    EXPECT_EQ(quarks::deleteLocalMachineValue(kKey, "Doomed"), 0u);
    // The same call answers differently now, which shows the first one really removed the value.
    EXPECT_EQ(quarks::deleteLocalMachineValue(kKey, "Doomed"), quarks::kWin32ErrorFileNotFound);

    // The key outlives its last value: it still opens, and only the query fails.
    const tOpenKey key(kKey);
    ASSERT_EQ(key.error(), 0u);
    uint32_t size = 0;
    EXPECT_EQ(quarks::queryValue(key.get(), "Doomed", nullptr, nullptr, &size),
              quarks::kWin32ErrorFileNotFound);
}

} // namespace

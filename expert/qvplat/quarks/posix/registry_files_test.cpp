/*
 * Checks the registry from both sides: what its functions write is looked at as files, and files
 * put in place by hand are read back through it. The keys used lie in one subtree of
 * QV_REGISTRY_ROOT, which the fixture clears around each test so that none sees another's files.
 */
#include "qvplat/quarks/registry.h"

#include "../registry_test_root.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "SOFTWARE\\QvQuarksFiles\\Key";

// The registry's files under the root, removed before and after each test.
class RegistryFilesTest : public ::testing::Test {
protected:
    // Has to run before SetUp, which hands getenv's answer straight to fs::path, where null is not
    // allowed.
    static void SetUpTestSuite() { useTestRegistryRootWhenUnset(); }
    void SetUp() override
    {
        m_top = fs::path(std::getenv("QV_REGISTRY_ROOT")) / "SOFTWARE" / "QvQuarksFiles";
        fs::remove_all(m_top);
        m_key = m_top / "Key";
    }
    void TearDown() override { fs::remove_all(m_top); }

    static std::string contents(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so the file is closed, and its bytes written out, by the end
        // of the statement.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Answers the first error of opening or querying. With null data the query reports type and
    // size only, which also serves for names that are no value.
    static uint32_t typeOf(const char* value, uint32_t& type)
    {
        quarks::tRegistryKey key = nullptr;
        const uint32_t opened = quarks::openLocalMachineKey(kKey, quarks::kRegistryReadAccess, key);
        if (opened != 0) return opened;
        uint32_t size = 0;
        const uint32_t result = quarks::queryValue(key, value, &type, nullptr, &size);
        quarks::closeKey(key);
        return result;
    }

    fs::path m_top;
    fs::path m_key;
};

TEST_F(RegistryFilesTest, AValueIsAFileOfItsBytesWithItsTypeBeside)
{
    ASSERT_EQ(
        quarks::writeLocalMachineValue(kKey, "Blob", quarks::kRegistryTypeBinary, "\x01\x02", 2),
        0u);
    // The size given was 2, so the literal's terminator is not stored.
    EXPECT_EQ(contents(m_key / "Blob"), "\x01\x02");
    EXPECT_EQ(contents(m_key / "Blob.type"), "3");

    // Written again as a string, it loses its type file.
    ASSERT_EQ(quarks::writeLocalMachineValue(kKey, "Blob", quarks::kRegistryTypeString, "a", 2),
              0u);
    // Here the size counts the terminator, and the file keeps it as a second byte.
    EXPECT_EQ(contents(m_key / "Blob"), std::string("a\0", 2));
    EXPECT_FALSE(fs::exists(m_key / "Blob.type"));

    ASSERT_EQ(quarks::deleteLocalMachineValue(kKey, "Blob"), 0u);
    EXPECT_FALSE(fs::exists(m_key / "Blob"));
}

TEST_F(RegistryFilesTest, FilesPlacedByHandReadWithTheTypeTheirTypeFileHolds)
{
    struct Case {
        const char* value;
        const char* typeFile; // null: none
        uint32_t type;
    };
    // "7\n" has its line break dropped. "seven", "-3" and an empty file hold no unsigned number
    // and fall back to the string type, just as a missing type file does.
    const Case kCases[] = {
        {"Plain", nullptr, quarks::kRegistryTypeString},
        {"Multi", "7\n", quarks::kRegistryTypeMultiString},
        {"Dword", "4", 4},
        {"Garbled", "seven", quarks::kRegistryTypeString},
        {"Negative", "-3", quarks::kRegistryTypeString},
        {"Empty", "", quarks::kRegistryTypeString},
    };
    for (const Case& c : kCases) {
        put(m_key / c.value, "x");
        if (c.typeFile != nullptr) put(m_key / (std::string(c.value) + ".type"), c.typeFile);
    }
    for (const Case& c : kCases) {
        uint32_t type = 0;
        ASSERT_EQ(typeOf(c.value, type), 0u) << c.value;
        EXPECT_EQ(type, c.type) << c.value;
    }
}

TEST_F(RegistryFilesTest, NamesThatWouldLeaveTheTreeAreRefused)
{
    // Both separators are tried. The first name climbs two levels from SOFTWARE, which would end
    // beside the root.
    const char* const kKeys[] = {"SOFTWARE\\..\\..\\QvQuarksEscape", "..", "SOFTWARE/./x"};
    for (const char* subKey : kKeys) {
        quarks::tRegistryKey key = nullptr;
        EXPECT_EQ(quarks::openLocalMachineKey(subKey, quarks::kRegistryReadAccess, key),
                  quarks::kWin32ErrorInvalidName)
            << subKey;
        // Writing is tried as well because, unlike opening, it creates missing directories.
        EXPECT_EQ(quarks::writeLocalMachineValue(subKey, "v", quarks::kRegistryTypeBinary, "", 0),
                  quarks::kWin32ErrorInvalidName)
            << subKey;
    }
    const char* const kValues[] = {"..", ".", "a/b", ""};
    for (const char* value : kValues)
        EXPECT_EQ(quarks::writeLocalMachineValue(kKey, value, quarks::kRegistryTypeBinary, "", 0),
                  quarks::kWin32ErrorInvalidName)
            << value;
    // The bad value names were used with a good key. They are checked before the key's directory
    // is made, so not even that may exist.
    EXPECT_FALSE(fs::exists(m_top));
}

TEST_F(RegistryFilesTest, ASubkeyIsNoValueAndKeepsItsParent)
{
    // Writing into Sub creates Key on the way, so one call sets up parent and child.
    ASSERT_EQ(quarks::writeLocalMachineValue("SOFTWARE\\QvQuarksFiles\\Key\\Sub", "v",
                                             quarks::kRegistryTypeBinary, "", 0),
              0u);
    uint32_t type = 0;
    EXPECT_EQ(typeOf("Sub", type), quarks::kWin32ErrorFileNotFound);
    // The refusal must come before anything is removed; the keys can then go from the child
    // upwards.
    EXPECT_EQ(quarks::deleteLocalMachineKey(kKey), quarks::kWin32ErrorAccessDenied);
    EXPECT_TRUE(fs::exists(m_key / "Sub" / "v"));
    EXPECT_EQ(quarks::deleteLocalMachineKey("SOFTWARE\\QvQuarksFiles\\Key\\Sub"), 0u);
    EXPECT_EQ(quarks::deleteLocalMachineKey(kKey), 0u);
    EXPECT_FALSE(fs::exists(m_key));
}

TEST_F(RegistryFilesTest, AValueTheProcessMayNotReadAnswersAccessDenied)
{
    // Permission bits do not stop the superuser, so the query would succeed and the test fail.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    put(m_key / "Secret", "x");
    // TearDown can still remove the file, since that takes rights on its directory, not on the
    // file.
    fs::permissions(m_key / "Secret", fs::perms::none);
    quarks::tRegistryKey key = nullptr;
    // The key itself opens, as its directory is still readable; the refusal comes only when the
    // query opens the value's file.
    ASSERT_EQ(quarks::openLocalMachineKey(kKey, quarks::kRegistryReadAccess, key), 0u);
    uint32_t size = 0;
    EXPECT_EQ(quarks::queryValue(key, "Secret", nullptr, nullptr, &size),
              quarks::kWin32ErrorAccessDenied);
    quarks::closeKey(key);
}

} // namespace

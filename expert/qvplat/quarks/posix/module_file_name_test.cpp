/*
 * Checks the name mapping against a table, then calls the loader with two names it cannot open, to
 * see that the mapped name arrives in UTF-8 and that broken UTF-16 is turned away.
 */
#include "module_file_name.h"

#include "qvplat/quarks/module.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

TEST(ModuleFileNameTest, WindowsLibraryNamesBecomeSharedObjectNames)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case kCases[] = {
        {"qvkylmgr.dll", "libqvkylmgr.so"},
        {"qvkylmgr.DLL", "libqvkylmgr.so"},
        {"QvKylMgr.Dll", "libQvKylMgr.so"},
        {"drivers/qvcpcie.dll", "drivers/libqvcpcie.so"},
        {"/opt/kyl/lib/qvqpxi.dll", "/opt/kyl/lib/libqvqpxi.so"},
        {"libqvpcibrd.so", "libqvpcibrd.so"},
        {"qvkylmgr.dll.old", "qvkylmgr.dll.old"},
        {"qvkylmgr", "qvkylmgr"},
        {".dll", ".dll"},
        {"drivers/.dll", "drivers/.dll"},
        {"dir.dll/name", "dir.dll/name"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        std::string file;
        ASSERT_TRUE(quarks::moduleFileName(c.name, file));
        EXPECT_EQ(file, c.file) << c.name;
    }
}

TEST(ModuleFileNameTest, TheNameReachesTheLoaderInUtf8)
{
    // No library of this name is expected to exist, so the load fails and dlerror's text quotes
    // the file name dlopen was given: U+00F6 as two bytes, U+1F600 as four.
    quarks::tSystemError error;
    EXPECT_EQ(quarks::loadModule(OLESTR("qvn\u00F6such\U0001F600lib.dll"), error), nullptr);
    EXPECT_STREQ(error.api, "dlfcn");
    EXPECT_NE(error.code, 0u);
    EXPECT_NE(std::string(error.message).find("libqvn\xC3\xB6such\xF0\x9F\x98\x80lib.so"),
              std::string::npos)
        << error.message;
}

TEST(ModuleFileNameTest, ANameThatIsNotUtf16IsRefused)
{
    // 0xD800 is a high surrogate with no low one after it, so the conversion fails before dlopen
    // is reached.
    quarks::tSystemError error;
    EXPECT_EQ(quarks::loadModule(OLESTR("qv\xD800lib.dll"), error), nullptr);
    EXPECT_EQ(error.code, uint32_t(EILSEQ));
    EXPECT_STRNE(error.message, "");
}

} // namespace

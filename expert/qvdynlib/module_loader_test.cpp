#include "module_loader.h"

#include "test_support/dynlib_test_support.h"
#include "test_support/loader_failure_expectations.h"

#include "failing_allocator.h"
#include "status/local_status.h"
#include "status/platform_codes.h"
#include "status/testing/status_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace nQvKylConfixExpert_15_0;
using dynlib_test::kTestEntryPoint;
using dynlib_test::kTestModule;
using dynlib_test::tCallCount;
using qverr::testing::Json;
using qverr::testing::jsonOf;
using qverr::testing::keysOf;
using qverr::testing::memberOf;
using qverr::testing::textOf;

namespace {

// The interface this platform reports its failures under.
void expectSystemInterface(const Json& json)
{
    EXPECT_EQ(memberOf(memberOf(json, "internal_error"), "api"), DYNLIB_TEST_SYSTEM_API)
        << json.dump();
}

} // namespace

TEST(ModuleLoader, MissingLibraryIsReportedWithItsPathAndTheSystemsDescription)
{
    // The second name shows that the path is reported in the caller's UTF-8 form.
    for (const char* name : {"qvnosuchdriver.dll", "qvnosuchdriver-\xC3\xA9\xF0\x9F\x94\x8C.dll"}) {
        qverr::LocalStatus local;
        qverr::Status& status = local.status();
        tModuleHandle module = nullptr;
        qvdynlib_load(module, name, status);
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);

        const Json json = jsonOf(status);
        dynlib_test::expectMissingLibrary(json, name);
        expectSystemInterface(json);
    }
}

TEST(ModuleLoader, LoadsALibraryAndResolvesItsEntryPoint)
{
    // The second library is a copy of the first under a name outside ASCII, one character of it
    // beyond the basic plane: it is found only if the name reaches the system intact.
    for (const char* name :
         {kTestModule, "dynlibtestmodule-\xC3\xA9\xE6\xB0\xB4\xF0\x9F\x94\x8C.dll"}) {
        qverr::LocalStatus local;
        qverr::Status& status = local.status();
        tModuleHandle module = nullptr;
        qvdynlib_load(module, name, status);
        ASSERT_NE(module, nullptr) << name << ": " << textOf(status);
        EXPECT_EQ(status.code, 0);

        void* symbol = qvdynlib_getSymbol(module, kTestEntryPoint, status);
        ASSERT_NE(symbol, nullptr) << textOf(status);
        EXPECT_EQ(status.code, 0);
        EXPECT_GE(reinterpret_cast<tCallCount>(symbol)(), 1);

        qvdynlib_unload(module);
        EXPECT_EQ(module, nullptr);
        qvdynlib_unload(module); // a null handle is left alone
    }
}

TEST(ModuleLoader, MissingEntryPointIsReportedOnceWithItsName)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    ASSERT_NE(module, nullptr) << textOf(status);

    EXPECT_EQ(qvdynlib_getSymbol(module, "kylManager_initialize", status), nullptr);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
    const Json json = jsonOf(status);
    dynlib_test::expectMissingEntryPoint(json, "kylManager_initialize");
    expectSystemInterface(json);

    // Later lookups on the same status, even of entry points that exist, answer null and leave
    // the first failure's description as it is.
    const std::string first = textOf(status);
    for (const char* name : {"kylManager_finalize", kTestEntryPoint}) {
        EXPECT_EQ(qvdynlib_getSymbol(module, name, status), nullptr) << name;
        EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
        EXPECT_EQ(textOf(status), first);
    }
    qvdynlib_unload(module);
}

TEST(ModuleLoader, StatusHoldingAnErrorLoadsNothing)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    using qverr::kPlatErrSystemCall;
    QVERR_SET(status, kPlatErrSystemCall);
    const std::string before = textOf(status);

    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    EXPECT_EQ(module, nullptr);
    qvdynlib_load(module, "qvnosuchdriver.dll", status);
    EXPECT_EQ(status.code, qverr::kPlatErrSystemCall);
    EXPECT_EQ(textOf(status), before);
}

// A warning counts as success: it neither stops a load nor survives a failure.
TEST(ModuleLoader, StatusHoldingAWarningStillLoads)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    QVERR_SET(status, 52005);

    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    EXPECT_NE(module, nullptr) << textOf(status);
    EXPECT_EQ(status.code, 52005);
    EXPECT_NE(qvdynlib_getSymbol(module, kTestEntryPoint, status), nullptr) << textOf(status);
    qvdynlib_unload(module);

    qvdynlib_load(module, "qvnosuchdriver.dll", status);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
}

// Whichever allocation fails, the load fails cleanly. When memory runs out before the system is
// asked (converting the name, and on POSIX finding where to look) the status says that memory is
// full and nothing more (no library was asked for); otherwise the library is reported missing,
// with as many whole members as fitted. The status holds a warning's text from
// before, so that even the first failure can be described in its buffer.
TEST(ModuleLoader, OutOfMemoryWhileReportingAMissingLibrary)
{
    constexpr const char* kMissing = "qvnosuchdriver.dll";
    const std::vector<std::string> kSiteMembers = {"error_constant", "file", "line", "component"};
    qverr::LocalStatus seen;
    int memoryFull = 0;
    qvtest::forEachAllocationFailure(
        [&] {
            qverr::LocalStatus local;
            {
                const qvtest::ScopedAllocationFailure allocate(-1);
                const int32_t kWarning = 52005;
                QVERR_SET(local.status(), kWarning);
            }
            tModuleHandle module = nullptr;
            qvdynlib_load(module, kMissing, local.status());
            EXPECT_EQ(module, nullptr);
            seen.status().takeOver(local.status()); // looked at once allocations work again
        },
        [&](bool refused) {
            const Json json = jsonOf(seen.status());
            if (seen.status().code == qverr::qvplaterr_memoryFull) {
                ++memoryFull;
                qverr::testing::expectSite(json, "qvplaterr_memoryFull");
                EXPECT_EQ(keysOf(json), kSiteMembers) << json.dump();
            } else if (refused) {
                EXPECT_EQ(seen.status().code, qverr::qvplaterr_invalidParameter);
                qverr::testing::expectSite(json, "qvplaterr_invalidParameter");
                const std::vector<std::string> keys = keysOf(json);
                ASSERT_LE(keys.size(), dynlib_test::kLoaderFailureMembers.size()) << json.dump();
                EXPECT_TRUE(std::equal(keys.begin(), keys.end(),
                                       dynlib_test::kLoaderFailureMembers.begin()))
                    << json.dump();
            } else {
                EXPECT_EQ(seen.status().code, qverr::qvplaterr_invalidParameter);
                dynlib_test::expectMissingLibrary(json, kMissing);
            }
            seen.status().release();
        });
    // The conversion of the name at least; the POSIX loader's own allocations come on top.
    EXPECT_GE(memoryFull, 1);
}

// A library that is there loads, or, when memory runs out before the system is asked, the status
// says that memory is full and nothing more: never that the library is missing, which would mean
// the loader had looked for it somewhere it could not vouch for.
TEST(ModuleLoader, OutOfMemoryWhileLoadingALibraryThatIsThereIsMemoryFull)
{
    const std::vector<std::string> kSiteMembers = {"error_constant", "file", "line", "component"};
    qverr::LocalStatus seen;
    bool loaded = false;
    int memoryFull = 0;
    qvtest::forEachAllocationFailure(
        [&] {
            qverr::LocalStatus local;
            tModuleHandle module = nullptr;
            qvdynlib_load(module, kTestModule, local.status());
            loaded = module != nullptr;
            qvdynlib_unload(module);
            seen.status().takeOver(local.status());
        },
        [&](bool refused) {
            if (loaded) {
                EXPECT_EQ(seen.status().code, 0) << textOf(seen.status());
            } else {
                EXPECT_TRUE(refused);
                EXPECT_EQ(seen.status().code, qverr::qvplaterr_memoryFull) << textOf(seen.status());
                if (seen.status().text != nullptr) {
                    const Json json = jsonOf(seen.status());
                    EXPECT_EQ(keysOf(json), kSiteMembers) << json.dump();
                }
                ++memoryFull;
            }
            seen.status().release();
        });
    EXPECT_GE(memoryFull, 1);
}

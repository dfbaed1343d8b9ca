/*
 * Checks ownership of a loaded library through the library's own call counter, which tells a
 * library that stayed loaded from one loaded anew. Owners are held in std::optional where a test
 * must end their life at a chosen point.
 */
#include "loaded_module.h"

#include "test_support/dynlib_test_support.h"

#include "status/local_status.h"
#include "status/platform_codes.h"
#include "status/testing/status_json.h"

#include <gtest/gtest.h>

#include <optional>

using namespace nQvKylConfixExpert_15_0;
using dynlib_test::kTestEntryPoint;
using dynlib_test::kTestModule;
using dynlib_test::tCallCount;
using qverr::testing::textOf;

namespace {

// Looks the counter up through a status of its own, so an error already held by the caller's
// status cannot suppress the lookup. The returned pointer is usable only while some owner keeps
// the library loaded.
tCallCount callCountOf(const cLoadedModule& module)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    void* symbol = module.getSymbol(kTestEntryPoint, status);
    EXPECT_NE(symbol, nullptr) << textOf(status);
    return reinterpret_cast<tCallCount>(symbol);
}

} // namespace

TEST(LoadedModule, MissingLibraryLeavesTheOwnerEmpty)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    const cLoadedModule module("qvnosuchdriver.dll", status);
    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
}

// The library's call count starts again at 1 only after the library was really unloaded, which
// shows when an owner unloads and that a moved-from owner does not.
TEST(LoadedModule, UnloadsExactlyOnceWhenTheLastOwnerGoes)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    const cLoadedModule keeper(kTestModule, status); // holds the library while owners move
    ASSERT_TRUE(keeper.isLoaded()) << textOf(status);
    const tCallCount calls = callCountOf(keeper);
    // The starting count is read rather than assumed to be 1; later checks rely only on the
    // difference from it.
    const int start = calls();

    {
        // This is a second load beside keeper's, and the system counts loads. The moves hand this
        // one on to third, which releases it at the closing brace; an extra unload on the way
        // would take keeper's load too.
        std::optional<cLoadedModule> first(std::in_place, kTestModule, status);
        ASSERT_TRUE(first->isLoaded()) << textOf(status);
        cLoadedModule second(std::move(*first));
        EXPECT_FALSE(first->isLoaded());
        EXPECT_TRUE(second.isLoaded());
        first.reset(); // a moved-from owner unloads nothing

        cLoadedModule third;
        third = std::move(second);
        EXPECT_FALSE(second.isLoaded());
        EXPECT_EQ(callCountOf(third)(), start + 1);
    }
    // Still loaded through keeper, so the count goes on.
    EXPECT_EQ(calls(), start + 2);
}

TEST(LoadedModule, AssignmentAndDestructionUnload)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    std::optional<cLoadedModule> module(std::in_place, kTestModule, status);
    ASSERT_TRUE(module->isLoaded()) << textOf(status);
    callCountOf (*module)();
    callCountOf (*module)();

    *module = cLoadedModule();
    EXPECT_FALSE(module->isLoaded());
    *module = cLoadedModule(kTestModule, status);
    // The temporary gave up its handle in the move, so its destructor had nothing to unload.
    ASSERT_TRUE(module->isLoaded()) << textOf(status);
    EXPECT_EQ(callCountOf(*module)(), 1);
    // Brings the count to 2: had reset() left the library loaded, the last check would see 3
    // instead of 1.
    callCountOf (*module)();

    module.reset();
    module.emplace(kTestModule, status);
    ASSERT_TRUE(module->isLoaded()) << textOf(status);
    EXPECT_EQ(callCountOf(*module)(), 1);
}

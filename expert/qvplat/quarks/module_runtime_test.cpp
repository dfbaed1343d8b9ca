// What a library's C++ runtime does for its mutexes, condition variables, once flags, statics and
// thread_local objects when the program's threads call into it, as a host's threads do. On
// Windows this is the library's own thread support (win32/module_runtime.cpp), elsewhere the
// system's.
#include "quarks_runtime_test_module.h"

#include "qvplat/quarks/module.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

constexpr int kGenerousMs = 60000;

class ModuleRuntimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        quarks::tSystemError error;
        s_library = quarks::loadModule(OLESTR("quarksruntimemodule.dll"), error);
        ASSERT_NE(s_library, nullptr) << error.message;
        const auto entries = reinterpret_cast<tRuntimeModuleEntries>(
            quarks::moduleSymbol(s_library, kRuntimeModuleEntries, error));
        ASSERT_NE(entries, nullptr) << error.message;
        ASSERT_EQ(entries(&s_module), 1);
    }
    static void TearDownTestSuite() { quarks::unloadModule(s_library); }

    // Runs body on another thread of the program and waits for it.
    template <typename Body> static void onAnotherThread(Body body)
    {
        std::thread other(body);
        qvtest::finishesWithin([&] { other.join(); }, "the other thread");
    }

    static inline quarks::tModuleHandle s_library = nullptr;
    static inline tRuntimeModule s_module{};
};

TEST_F(ModuleRuntimeTest, ARecursiveMutexStaysTakenUntilItsOwnerGivesItBackAsOftenAsItTookIt)
{
    s_module.lockTwice();
    int free = -1;
    onAnotherThread([&] { free = s_module.tryLock(); });
    EXPECT_EQ(free, 0);
    s_module.unlockOnce();
    onAnotherThread([&] { free = s_module.tryLock(); });
    EXPECT_EQ(free, 0);
    s_module.unlockOnce();
    onAnotherThread([&] { free = s_module.tryLock(); });
    EXPECT_EQ(free, 1);
}

TEST_F(ModuleRuntimeTest, AWaitEndsWhenItsTimeRunsOutOrWhenAnotherThreadNoticesIt)
{
    EXPECT_EQ(s_module.waitForNotice(20), 0);
    std::future<int> waited =
        std::async(std::launch::async, [] { return s_module.waitForNotice(kGenerousMs); });
    s_module.notice();
    qvtest::finishesWithin([&] { EXPECT_EQ(waited.get(), 1); }, "the noticed wait");
}

TEST_F(ModuleRuntimeTest, AOnceFunctionThatThrowsRunsAgainOnTheNextCallAndThenNeverAgain)
{
    EXPECT_EQ(s_module.callOnceThatFailsFirst(), 1);
    EXPECT_EQ(s_module.callOnceThatFailsFirst(), 2);
    EXPECT_EQ(s_module.callOnceThatFailsFirst(), 2);
}

// The second thread waits for the first one's initialisation to end.
TEST_F(ModuleRuntimeTest, AStaticThatTwoThreadsReachAtOnceIsInitialisedOnce)
{
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    const auto reach = [started] {
        started.wait();
        return s_module.slowStatic();
    };
    std::future<int> first = std::async(std::launch::async, reach);
    std::future<int> second = std::async(std::launch::async, reach);
    go.set_value();
    qvtest::finishesWithin(
        [&] {
            EXPECT_EQ(first.get(), 7);
            EXPECT_EQ(second.get(), 7);
        },
        "the static's initialisation");
    EXPECT_EQ(s_module.slowStaticInitialisations(), 1);
}

TEST_F(ModuleRuntimeTest, AThreadsThreadLocalObjectIsDestroyedWhenTheThreadEnds)
{
    const int before = s_module.threadValuesDestroyed();
    onAnotherThread([] { s_module.keepThreadValue(); });
    EXPECT_EQ(s_module.threadValuesDestroyed(), before + 1);
}

} // namespace

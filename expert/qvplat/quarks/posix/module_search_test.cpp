// Where the POSIX loader looks for a library named without a directory: as on Windows, a library
// of that name the process has loaded already, then beside the program, as Windows looks in the
// application's directory, then where dlopen searches. The test
// runs with a second library of the same file name on its LD_LIBRARY_PATH, which answers 7
// instead of 42: a load that passed over the program's directory would open that one.
#include "qvplat/quarks/module.h"

#include <failing_allocator.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

const quarks::tWideChar* const kTestModule = OLESTR("quarkstestmodule.dll");
constexpr int kAnswerBesideTheProgram = 42;
constexpr int kAnswerElsewhere = 7;

using tAnswer = int (*)();

int answerOf(void* module)
{
    quarks::tSystemError error;
    void* const entry = quarks::moduleSymbol(module, "quarksTestModuleAnswer", error);
    EXPECT_NE(entry, nullptr) << error.message;
    return entry == nullptr ? 0 : reinterpret_cast<tAnswer>(entry)();
}

} // namespace

TEST(ModuleSearchTest, TheLibraryBesideTheProgramComesBeforeOneWhereDlopenSearches)
{
    void* const elsewhere = dlopen("libquarkstestmodule.so", RTLD_NOW);
    if (elsewhere != nullptr) {
        EXPECT_EQ(answerOf(elsewhere), kAnswerElsewhere);
        dlclose(elsewhere);
    }
    quarks::tSystemError error;
    void* const module = quarks::loadModule(kTestModule, error);
    ASSERT_NE(module, nullptr) << error.message;
    EXPECT_EQ(answerOf(module), kAnswerBesideTheProgram);
    quarks::unloadModule(module);
}

// A host that has loaded a library of that name from elsewhere, by its path, gets that one, as
// Windows hands out a loaded module of the same name before it searches; once it is gone the
// search finds the one beside the program again.
TEST(ModuleSearchTest, ALibraryOfThatNameLoadedAlreadyComesFirst)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    ASSERT_GT(length, 0);
    std::string path(program, std::size_t(length));
    path = path.substr(0, path.rfind('/')) + "/elsewhere/libquarkstestmodule.so";
    void* const held = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr) << dlerror();

    quarks::tSystemError error;
    void* const module = quarks::loadModule(kTestModule, error);
    ASSERT_NE(module, nullptr) << error.message;
    EXPECT_EQ(answerOf(module), kAnswerElsewhere);
    EXPECT_TRUE(quarks::isModuleLoaded(kTestModule));
    quarks::unloadModule(module);
    dlclose(held);

    void* const again = quarks::loadModule(kTestModule, error);
    ASSERT_NE(again, nullptr) << error.message;
    EXPECT_EQ(answerOf(again), kAnswerBesideTheProgram);
    quarks::unloadModule(again);
}

// Whichever of the loader's allocations fails, it either opens the library beside the program or
// nothing, saying that its memory ran out; it never falls back to dlopen's search, which would
// find the other library. (What a run saw is looked at once allocations work again.)
TEST(ModuleSearchTest, RunningOutOfMemoryLoadsNothingRatherThanALibraryFromElsewhere)
{
    struct Seen {
        bool loaded = false;
        int answer = 0;
        quarks::tSystemError error;
    };
    Seen seen;
    int outOfMemory = 0;
    const long runs = qvtest::forEachAllocationFailure(
        [&] {
            seen = Seen();
            void* const module = quarks::loadModule(kTestModule, seen.error);
            seen.loaded = module != nullptr;
            if (!seen.loaded) return;
            void* const entry = quarks::moduleSymbol(module, "quarksTestModuleAnswer", seen.error);
            if (entry != nullptr) seen.answer = reinterpret_cast<tAnswer>(entry)();
            quarks::unloadModule(module);
        },
        [&](bool refused) {
            if (seen.loaded) {
                EXPECT_FALSE(seen.error.outOfMemory);
                EXPECT_EQ(seen.answer, kAnswerBesideTheProgram) << "a library from elsewhere";
                return;
            }
            EXPECT_TRUE(refused);
            EXPECT_TRUE(seen.error.outOfMemory) << seen.error.api << " " << seen.error.message;
            EXPECT_EQ(seen.error.code, uint32_t(ENOMEM));
            ++outOfMemory;
        });
    EXPECT_GT(runs, 1);
    EXPECT_EQ(outOfMemory, runs - 1) << "every refused allocation fails the load";
}

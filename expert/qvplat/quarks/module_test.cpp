/*
 * Exercises loading a library, looking up entry points and asking whether a library is loaded,
 * against a small test library and a name expected to be missing. Failed loads and lookups must
 * return null and leave a named interface and a message in the error record. Loaded handles sit in
 * a unique_ptr that unloads them at the end of each test, which the last test relies on when it
 * expects the library to be absent at its start.
 */
#include "qvplat/quarks/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

struct tUnload {
    // unique_ptr skips its deleter for a null pointer, so a failed load unloads nothing.
    void operator()(void* module) const noexcept { quarks::unloadModule(module); }
};
using tLoadedModule = std::unique_ptr<void, tUnload>;

// The test library built beside this program (libquarkstestmodule.so on POSIX).
const quarks::tWideChar* const kTestModule = OLESTR("quarkstestmodule.dll");

void expectSystemError(const quarks::tSystemError& error)
{
    EXPECT_GT(std::strlen(error.api), 0u);
    EXPECT_GT(std::strlen(error.message), 0u);
    // At most 1023 characters in the 1024-byte array, which leaves room for the terminating NUL.
    EXPECT_LT(std::strlen(error.message), sizeof error.message);
}

TEST(ModuleTest, AMissingLibraryFailsWithTheSystemsErrorAndItsText)
{
    quarks::tSystemError error;
    const tLoadedModule module(quarks::loadModule(OLESTR("qvnosuchlib.dll"), error));
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(error.code, 0u);
    expectSystemError(error);
}

TEST(ModuleTest, ALoadedLibrarysEntryPointCanBeCalled)
{
    quarks::tSystemError error;
    const tLoadedModule module(quarks::loadModule(kTestModule, error));
    ASSERT_NE(module, nullptr) << error.api << " " << error.code << " " << error.message;
    void* const entry = quarks::moduleSymbol(module.get(), "quarksTestModuleAnswer", error);
    ASSERT_NE(entry, nullptr) << error.message;
    // The cast must match the entry's real signature, since a lookup yields only an untyped
    // address.
    EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 42);
}

TEST(ModuleTest, AnEntryPointTheLibraryLacksFails)
{
    quarks::tSystemError error;
    const tLoadedModule module(quarks::loadModule(kTestModule, error));
    ASSERT_NE(module, nullptr) << error.message;
    EXPECT_EQ(quarks::moduleSymbol(module.get(), "quarksTestModuleNoSuchEntry", error), nullptr);
    expectSystemError(error);
}

TEST(ModuleTest, NullArgumentsFailInsteadOfNamingTheProgramItself)
{
    // The system's own calls take a null name as the running program, so passing it on would give
    // a handle instead of a failure.
    quarks::tSystemError error;
    EXPECT_EQ(quarks::loadModule(nullptr, error), nullptr);
    expectSystemError(error);
    // A fresh record for each failure, so that text left by an earlier one cannot satisfy the
    // check.
    quarks::tSystemError unnamedLibrary;
    EXPECT_EQ(quarks::loadModule(OLESTR(""), unnamedLibrary), nullptr);
    expectSystemError(unnamedLibrary);

    quarks::tSystemError lookup;
    EXPECT_EQ(quarks::moduleSymbol(nullptr, "quarksTestModuleAnswer", lookup), nullptr);
    expectSystemError(lookup);

    const tLoadedModule module(quarks::loadModule(kTestModule, error));
    ASSERT_NE(module, nullptr);
    quarks::tSystemError unnamed;
    EXPECT_EQ(quarks::moduleSymbol(module.get(), nullptr, unnamed), nullptr);
    expectSystemError(unnamed);
}

} // namespace

TEST(ModuleTest, ALibraryCountsAsLoadedFromItsLoadToItsUnload)
{
    EXPECT_FALSE(quarks::isModuleLoaded(kTestModule));
    quarks::tSystemError error;
    tLoadedModule module(quarks::loadModule(kTestModule, error));
    ASSERT_NE(module, nullptr) << error.message;
    EXPECT_TRUE(quarks::isModuleLoaded(kTestModule));
    // Asking takes no reference that would keep the library after its unload.
    EXPECT_TRUE(quarks::isModuleLoaded(kTestModule));
    // Unloads now rather than at the end of the scope, so the next check sees the library gone.
    module.reset();
    EXPECT_FALSE(quarks::isModuleLoaded(kTestModule));

    EXPECT_FALSE(quarks::isModuleLoaded(OLESTR("qvnosuchlib.dll")));
    EXPECT_FALSE(quarks::isModuleLoaded(nullptr));
    EXPECT_FALSE(quarks::isModuleLoaded(OLESTR("")));
}

// What the loader's tests share: the library they load.
#pragma once

namespace dynlib_test {

// The name under which the test library is found on every platform, and its one entry point.
constexpr const char* kTestModule = "dynlibtestmodule.dll";
constexpr const char* kTestEntryPoint = "dynlibTestModuleCallCount";
using tCallCount = int (*)();

} // namespace dynlib_test

// What the loader's tests share: the library they load and a look at a status text.
#pragma once

#include "status/status.h"

#include <string>

namespace dynlib_test {

// The name under which the test library is found on every platform, and its one entry point.
constexpr const char* kTestModule = "dynlibtestmodule.dll";
constexpr const char* kTestEntryPoint = "dynlibTestModuleCallCount";
using tCallCount = int (*)();

inline std::string jsonOf(const qverr::Status& status)
{
    return status.text != nullptr ? status.text : "";
}

} // namespace dynlib_test

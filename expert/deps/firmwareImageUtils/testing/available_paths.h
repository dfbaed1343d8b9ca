// The paths of a computation that this processor can run, for the tests that hold every path
// against its definition. Each path the processor lacks is named on the test's output, so that a
// run on a machine without it says what it did not check.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace firmware_test {

template <typename Path, std::size_t count>
std::vector<Path> availablePaths(const Path (&paths)[count], bool (*isAvailable)(Path) noexcept,
                                 const char* (*nameOf)(Path))
{
    std::vector<Path> available;
    for (Path path : paths) {
        if (isAvailable(path)) {
            available.push_back(path);
            continue;
        }
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::printf("[  SKIPPED ] %s: the %s path, which this processor cannot run\n", test,
                    nameOf(path));
    }
    return available;
}

} // namespace firmware_test

// The registry tests' root on POSIX: the one ctest names in QV_REGISTRY_ROOT, or one in the build
// directory when the program runs on its own. Windows ignores the variable.
#pragma once

#include <stdlib.h>

inline void useTestRegistryRootWhenUnset()
{
    if (getenv("QV_REGISTRY_ROOT") != nullptr) return;
    static char setting[] = "QV_REGISTRY_ROOT=" QV_QUARKS_TEST_REGISTRY_ROOT;
    putenv(setting);
}

// The entry point of the library that the tests of module-holding threads load: it starts such a
// thread running code of its own and reports, through the hooks, what the thread did and when the
// library was unloaded.
#pragma once

struct tHoldingModuleHooks {
    void* context;
    // The thread waits here first, so that the test can drop its own reference meanwhile.
    void (*waitForGo)(void* context);
    // Then it reports an answer worked out by the library's own code.
    void (*ran)(void* context, int answer);
    // Called as the library is unloaded.
    void (*unloaded)(void* context);
};

// 1 when the thread was started, 0 when not. The hooks must outlive the library.
using tHoldingModuleStart = int (*)(const tHoldingModuleHooks* hooks);
inline constexpr const char* kHoldingModuleStart = "quarksHoldingModuleStart";

// The entry points of the library that the tests of a library's C++ runtime load. The program's
// threads call them, as a host's threads call a library; what they use of the runtime (a
// recursive mutex, a condition variable, a once flag, a function-local static, a thread_local
// object) lives in the library, so that on Windows the library's own thread support serves it.
#pragma once

struct tRuntimeModule {
    // The library's recursive mutex: taken twice, given back once, and tried (1 when it was free;
    // a mutex that was taken is given back at once).
    void (*lockTwice)();
    void (*unlockOnce)();
    int (*tryLock)();
    // 1 when noticed, 0 when the time ran out first. A notice is kept until a wait takes it.
    int (*waitForNotice)(int milliseconds);
    void (*notice)();
    // call_once whose function throws on its first run; answers how often the function has run.
    int (*callOnceThatFailsFirst)();
    // A function-local static whose initialisation takes a while; its value, and how often it was
    // initialised.
    int (*slowStatic)();
    int (*slowStaticInitialisations)();
    // Gives the calling thread a thread_local object; how many of them were destroyed.
    void (*keepThreadValue)();
    int (*threadValuesDestroyed)();
};

// Fills the table; 1 when done.
using tRuntimeModuleEntries = int (*)(tRuntimeModule* entries);
inline constexpr const char* kRuntimeModuleEntries = "quarksRuntimeModuleEntries";

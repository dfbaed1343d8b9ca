#include "qvplat/quarks/module_holding_thread.h"

#include "qvplat/quarks/module.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/auxv.h>

#include <memory>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// POSIX has no call that drops a library reference and ends the thread in one step, and a thread
// that calls dlclose itself would return into code that may just have been unmapped. A thread's
// specific-data destructors, though, are called by the C library after the thread's routine has
// returned, with nothing of ours left on the stack: registering dlclose itself as the destructor
// of a key makes the reference the thread's value under that key, dropped as it ends.
//
// dlclose answers an int, which the C library's caller of a destructor does not read; the handle
// is passed the same way either way.
using tKeyDestructor = void (*)(void*);

struct tReleaseKey {
    pthread_key_t key{};
    bool valid = false;
};

// One key for every thread this copy of the code starts. It is never deleted: the last thread to
// use it may be the one unloading this code. (A module loaded and unloaded again takes a new key
// each time; the system has hundreds.)
const tReleaseKey& releaseKey() noexcept
{
    static const tReleaseKey key = [] {
        tReleaseKey made;
        const auto release =
            reinterpret_cast<tKeyDestructor>(reinterpret_cast<void (*)()>(&dlclose));
        made.valid = pthread_key_create(&made.key, release) == 0;
        return made;
    }();
    return key;
}

struct tUnload {
    void operator()(void* module) const noexcept { unloadModule(module); }
};
using tModuleReference = std::unique_ptr<void, tUnload>;

// Whether the object the system found for an address is the program itself (whose headers the
// kernel reports), which is never unloaded and which dlopen does not find by its name.
bool isProgram(const Dl_info& object) noexcept
{
    const auto* programHeaders = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    Dl_info program{};
    return programHeaders != nullptr && dladdr(programHeaders, &program) != 0 &&
           program.dli_fbase == object.dli_fbase;
}

struct tHeldStart {
    tThreadRoutine routine;
    void* context;
    void* module; // the reference the thread drops as it ends; null for the program
};

void* runHeld(void* raw)
{
    tHeldStart start{};
    {
        const std::unique_ptr<tHeldStart> owned(static_cast<tHeldStart*>(raw));
        start = *owned;
    }
    start.routine(start.context);
    // When the value cannot be stored the reference stays: the module stays loaded rather than
    // being unmapped under this thread.
    if (start.module != nullptr) pthread_setspecific(releaseKey().key, start.module);
    return nullptr;
}

// A reference on the shared object holding this code; an empty one for the program itself.
bool referenceOwnModule(tModuleReference& module) noexcept
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&runHeld), &self) == 0 || self.dli_fname == nullptr)
        return false;
    if (isProgram(self)) return true;
    module.reset(dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD));
    return module != nullptr;
}

} // namespace

bool startModuleHoldingThread(tThreadRoutine routine, void* context) noexcept
{
    if (routine == nullptr || !releaseKey().valid) return false;
    tModuleReference module;
    if (!referenceOwnModule(module)) return false;
    std::unique_ptr<tHeldStart> start(new (std::nothrow)
                                          tHeldStart{routine, context, module.get()});
    if (start == nullptr) return false;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread{};
    const bool started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, runHeld, start.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return false;
    // Both belong to the thread now.
    static_cast<void>(start.release());
    static_cast<void>(module.release());
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks

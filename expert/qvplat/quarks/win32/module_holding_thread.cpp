#include "qvplat/quarks/module_holding_thread.h"

#include <windows.h>

#include <memory>
#include <new>
#include <type_traits>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

struct tHeldStart {
    tThreadRoutine routine;
    void* context;
    HMODULE module;
};

// FreeLibraryAndExitThread drops the reference and ends the thread without returning here, so it
// may unload the module this code is in.
DWORD WINAPI runHeld(void* raw)
{
    tHeldStart start{};
    {
        const std::unique_ptr<tHeldStart> owned(static_cast<tHeldStart*>(raw));
        start = *owned;
    }
    start.routine(start.context);
    FreeLibraryAndExitThread(start.module, 0);
    return 0; // not reached
}

struct tFreeLibrary {
    void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};
using tModuleReference = std::unique_ptr<std::remove_pointer_t<HMODULE>, tFreeLibrary>;

} // namespace

bool startModuleHoldingThread(tThreadRoutine routine, void* context) noexcept
{
    if (routine == nullptr) return false;
    // The module holding this code, with a reference of its own (the program's own module works
    // the same way).
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&runHeld)), &self))
        return false;
    tModuleReference module(self);
    std::unique_ptr<tHeldStart> start(new (std::nothrow) tHeldStart{routine, context, self});
    if (start == nullptr) return false;
    // A plain system thread: it must end through FreeLibraryAndExitThread, which skips the C
    // runtime's end of a thread made with _beginthreadex.
    const HANDLE thread = CreateThread(nullptr, 0, runHeld, start.get(), 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    static_cast<void>(start.release());
    static_cast<void>(module.release());
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks

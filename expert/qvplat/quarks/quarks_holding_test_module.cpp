// A library for the tests of module-holding threads. The build defines QV_QUARKS_TEST_EXPORT as
// this platform's way of exporting a symbol.
#include "quarks_holding_test_module.h"

#include "qvplat/quarks/module_holding_thread.h"

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

const tHoldingModuleHooks* s_hooks = nullptr;

// Destroyed when the library is unloaded.
struct tUnloadReport {
    ~tUnloadReport()
    {
        if (s_hooks != nullptr) s_hooks->unloaded(s_hooks->context);
    }
} s_unloadReport;

// Kept out of line, so that the answer comes from the library's code at the time it is asked.
[[gnu::noinline]] int answer()
{
    static volatile int value = 42;
    return value;
}

void holdingRoutine(void* context)
{
    const auto& hooks = *static_cast<const tHoldingModuleHooks*>(context);
    hooks.waitForGo(hooks.context);
    hooks.ran(hooks.context, answer());
}

} // namespace

extern "C" QV_QUARKS_TEST_EXPORT int quarksHoldingModuleStart(const tHoldingModuleHooks* hooks)
{
    s_hooks = hooks;
    return quarks::startModuleHoldingThread(holdingRoutine, const_cast<tHoldingModuleHooks*>(hooks))
               ? 1
               : 0;
}

/*
 * Keeps one process-wide hook with its context and calls it on the reading thread.
 */
#include "qvplat/quarks/registry_read_hook.h"

#include <atomic>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

std::atomic<tRegistryReadHook> g_hook{nullptr};
std::atomic<void*> g_context{nullptr};

} // namespace

void setRegistryReadHook(tRegistryReadHook hook, void* context) noexcept
{
    // Stored before the hook, so a reader that sees the new hook also finds its context.
    g_context = context;
    g_hook = hook;
}

uint32_t registryReadHookAnswer(tRegistryRead read) noexcept
{
    const tRegistryReadHook hook = g_hook;
    return hook != nullptr ? hook(read, g_context) : 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks

/*
 * Keeps one process-wide hook with its context, through which a test can make a step of
 * startThread fail.
 */
#include "qvplat/protons/thread/thread_start_hook.h"

#include <atomic>

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

namespace {

std::atomic<tThreadStartHook> g_hook{nullptr};
std::atomic<void*> g_context{nullptr};

} // namespace

void setThreadStartHook(tThreadStartHook hook, void* context) noexcept
{
    // Stored first, so whoever reads the new hook also finds its context.
    g_context = context;
    g_hook = hook;
}

bool threadStartStepRefused(tThreadStartStep step) noexcept
{
    const tThreadStartHook hook = g_hook;
    return hook != nullptr && hook(step, g_context);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000

#include "driver_call_hooks.h"

#include <mutex>
#include <utility>

namespace qvsim {

namespace {

struct CallHooks {
    QvKylSimCallHook begin = nullptr;
    QvKylSimCallHook end = nullptr;
};

// Both hooks change together, so that no call sees the begin of one pair and the end of another.
std::mutex g_hooksLock;
CallHooks g_hooks;

CallHooks currentHooks() noexcept
{
    const std::lock_guard<std::mutex> hold(g_hooksLock);
    return g_hooks;
}

} // namespace

void setDriverCallHooks(QvKylSimCallHook begin, QvKylSimCallHook end) noexcept
{
    const std::lock_guard<std::mutex> hold(g_hooksLock);
    g_hooks = CallHooks{begin, end};
}

DriverCallHookScope::DriverCallHookScope() noexcept
{
    const CallHooks hooks = currentHooks();
    if (hooks.begin == nullptr) return;
    hooks.begin();
    m_end = hooks.end;
}

void DriverCallHookScope::end() noexcept
{
    if (const QvKylSimCallHook hook = std::exchange(m_end, nullptr)) hook();
}

} // namespace qvsim

int32_t qvkylsim_setDriverCallHooks(QvKylSimCallHook begin, QvKylSimCallHook end)
{
    if ((begin == nullptr) != (end == nullptr)) return QVKYLSIM_E_INVALID_ARGUMENT;
    qvsim::setDriverCallHooks(begin, end);
    return QVKYLSIM_OK;
}

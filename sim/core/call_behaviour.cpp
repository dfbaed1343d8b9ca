/*
 * Keeps a call count, statuses to inject and at most one fault for each driver function, and hands
 * them to incoming calls. startCall counts the call and picks the status it shows; takeFault
 * yields the fault separately. The arming methods fill the same entries, and one armed once is
 * removed when shown.
 */
#include "call_behaviour.h"

#include <algorithm>

namespace qvsim {
namespace {

// What an injection that a call is given shows it: nothing while calls are still to be skipped.
// used becomes true when an injection armed once is used up.
std::optional<InjectedStatus> apply(Injection& injection, bool& used) noexcept
{
    used = false;
    // With callsToSkip at 2, the first two calls given this injection see nothing and the third is
    // shown the status.
    if (injection.callsToSkip > 0) {
        --injection.callsToSkip;
        return std::nullopt;
    }
    used = !injection.always;
    return InjectedStatus{injection.status, injection.keepResult};
}

} // namespace

std::optional<InjectedStatus> CallBehaviour::startCall(DriverFunction function,
                                                       const CallArguments& arguments) noexcept
{
    PerFunction& entry = of(function);
    ++entry.calls;
    bool used = false;
    const auto aimed = std::find_if(entry.aimed.begin(), entry.aimed.end(),
                                    [&](const auto& a) { return matches(a.match, arguments); });
    // The first aimed match decides alone. Even while it is still skipping calls, the function's
    // general status is neither shown nor counted down.
    if (aimed != entry.aimed.end()) {
        const std::optional<InjectedStatus> shown = apply(aimed->injection, used);
        if (used) entry.aimed.erase(aimed);
        return shown;
    }
    if (!entry.status) return std::nullopt;
    const std::optional<InjectedStatus> shown = apply(*entry.status, used);
    if (used) entry.status.reset();
    return shown;
}

std::optional<ActiveFault> CallBehaviour::takeFault(DriverFunction function) noexcept
{
    PerFunction& entry = of(function);
    if (!entry.fault) return std::nullopt;
    // Copied first, as the reset below destroys the armed fault.
    const ActiveFault fault = entry.fault->fault;
    if (!entry.fault->always) entry.fault.reset();
    return fault;
}

void CallBehaviour::injectStatus(DriverFunction function, const Injection& injection) noexcept
{
    of(function).status = injection;
}

bool CallBehaviour::injectStatusWhere(DriverFunction function, const QvKylSimArgumentMatch& match,
                                      const Injection& injection)
{
    std::vector<AimedInjection>& aimed = of(function).aimed;
    const auto same = std::find_if(aimed.begin(), aimed.end(),
                                   [&](const auto& a) { return sameMatch(a.match, match); });
    // Arming the same match again replaces its injection, skip count included, so it works even
    // when the list is full. Only a new match can be refused.
    if (same != aimed.end()) {
        same->injection = injection;
        return true;
    }
    if (aimed.size() >= kMaxAimedPerFunction) return false;
    aimed.push_back({match, injection});
    return true;
}

void CallBehaviour::clearStatus(DriverFunction function) noexcept
{
    PerFunction& entry = of(function);
    entry.status.reset();
    entry.aimed.clear();
}

void CallBehaviour::injectFault(DriverFunction function, ActiveFault fault, bool always) noexcept
{
    of(function).fault = ArmedFault{fault, always};
}

void CallBehaviour::clearFault(DriverFunction function) noexcept
{
    of(function).fault.reset();
}

uint64_t CallBehaviour::callCount(DriverFunction function) const noexcept
{
    return m_functions[static_cast<std::size_t>(function)].calls;
}

void CallBehaviour::resetCallCounts() noexcept
{
    for (PerFunction& entry : m_functions)
        entry.calls = 0;
}

void CallBehaviour::reset() noexcept
{
    for (PerFunction& entry : m_functions)
        entry = PerFunction{};
}

} // namespace qvsim

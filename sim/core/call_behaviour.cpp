#include "call_behaviour.h"

namespace qvsim {

std::optional<int32_t> CallBehaviour::startCall(DriverFunction function) noexcept
{
    PerFunction& entry = of(function);
    ++entry.calls;
    if (!entry.status) return std::nullopt;
    if (entry.status->callsToSkip > 0) {
        --entry.status->callsToSkip;
        return std::nullopt;
    }
    const int32_t status = entry.status->status;
    if (!entry.status->always) entry.status.reset();
    return status;
}

std::optional<ActiveFault> CallBehaviour::takeFault(DriverFunction function) noexcept
{
    PerFunction& entry = of(function);
    if (!entry.fault) return std::nullopt;
    const ActiveFault fault = entry.fault->fault;
    if (!entry.fault->always) entry.fault.reset();
    return fault;
}

void CallBehaviour::injectStatus(DriverFunction function, int32_t status, uint32_t skipCalls,
                                 bool always) noexcept
{
    of(function).status = InjectedStatus{status, skipCalls, always};
}

void CallBehaviour::clearStatus(DriverFunction function) noexcept
{
    of(function).status.reset();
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
    m_functions.fill(PerFunction{});
}

} // namespace qvsim

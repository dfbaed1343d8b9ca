/*
 * Does the bookkeeping around a driver call: the constructor locks the system, waits out holds and
 * counts the call, and finish records its answer.
 */
#include "driver_call.h"

#include <cassert>

namespace qvsim {

DriverCall::DriverCall(DriverFunction function, const CallArguments& arguments)
    : m_system(SimulatedSystem::instance()), m_function(function), m_arguments(arguments),
      m_lock(m_system.lock())
{
    assert(arguments.count == infoOf(function).arguments);
    m_system.holds().waitWhileHeld(function, arguments, m_lock, m_system.signal());
    m_system.lookAtTopologyFile();
    m_injected = m_system.calls().startCall(function, arguments);
    // Read after the wait, so a reset during a hold does not keep finish from recording.
    m_epoch = m_system.resetEpoch();
    // Someone may be waiting for this function's call count.
    m_system.signal().notify_all();
}

void DriverCall::finish(int32_t status) noexcept
{
    if (!resetSinceStart()) m_system.recentCalls().record(m_function, m_arguments, status);
}

} // namespace qvsim

#include "driver_call.h"

namespace qvsim {

DriverCall::DriverCall(DriverFunction function)
    : m_system(SimulatedSystem::instance()), m_function(function), m_lock(m_system.lock())
{
    m_system.lookAtTopologyFile();
    m_injected = m_system.calls().startCall(function);
    // Someone may be waiting for this function's call count.
    m_system.signal().notify_all();
}

} // namespace qvsim

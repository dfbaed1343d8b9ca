/*
 * Starts a driver call under the system's lock and records how it ended. The constructor waits out
 * any hold, counts the call and then keeps the current reset epoch. Both finish and breach compare
 * against that epoch and drop what a reset has overtaken; the other checks here report through
 * breach, so the same rule covers them.
 */
#include "driver_call.h"

#include <cassert>

namespace qvsim {

DriverCall::DriverCall(DriverFunction function, const CallArguments& arguments)
    : m_system(SimulatedSystem::instance()), m_function(function), m_arguments(arguments),
      m_lock(m_system.lock()), m_inFlight(m_system.callsInFlight(), function, arguments)
{
    assert(arguments.count == infoOf(function).arguments);
    m_system.holds().waitWhileHeld(function, arguments, m_lock, m_system.signal());
    m_system.lookAtTopologyFile();
    m_injected = m_system.calls().startCall(function, arguments);
    m_system.noteReplayedCall(function, arguments);
    // Taken after the wait for holds, so a reset during that wait does not count as one since the
    // start.
    m_epoch = m_system.resetEpoch();
    // Someone may be waiting for this function's call count.
    m_system.signal().notify_all();
}

void DriverCall::finish(int32_t status) noexcept
{
    if (!resetSinceStart()) m_system.recentCalls().record(m_function, m_arguments, status);
}

void DriverCall::breach(std::string_view what)
{
    if (!resetSinceStart()) m_system.breaches().record(m_function, m_arguments, what);
}

void DriverCall::breachIfSessionBusy(uint64_t session)
{
    const DriverLibrary library = libraryOf(m_function);
    breachIfBusy("session", session, [&](const InFlightMark& call) {
        return libraryOf(call.function()) == library && worksInSession(call.function()) &&
               call.arguments().values[0] == session;
    });
}

void DriverCall::breachOfBusy(const char* what, uint64_t value, uint32_t busy)
{
    // For two calls on session 0x5 this reads "session 0x5 is closed while 2 calls on it are under
    // way".
    breach(std::string(what) + " " + hexText(value) + " is closed while " + std::to_string(busy) +
           (busy == 1 ? " call on it is" : " calls on it are") + " under way");
}

bool DriverCall::requirePointer(const void* pointer, const char* name)
{
    if (pointer != nullptr) return true;
    breach(std::string(name) + " is null");
    return false;
}

} // namespace qvsim

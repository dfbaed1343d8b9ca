/*
 * Issues handles from a counter that only rises, and invalidates, closes or counts each distinct
 * session once, however many handles share it.
 */
#include "chassis_handles.h"

namespace qvsim {

uintptr_t ChassisHandles::add(ChassisObject object)
{
    const uintptr_t handle = m_next;
    const auto stored = m_handles.emplace(handle, std::move(object)).first;
    if (auto* session = std::get_if<std::shared_ptr<ChassisSession>>(&stored->second))
        ++(*session)->handles;
    ++m_next;
    return handle;
}

uint32_t ChassisHandles::invalidateSessions()
{
    uint32_t count = 0;
    forEachSession([&](ChassisSession& session) {
        session.invalidated = true;
        ++count;
    });
    return count;
}

void ChassisHandles::forgetAll()
{
    forEachSession([](ChassisSession& session) {
        session.invalidated = true;
        session.closed = true;
    });
    m_handles.clear();
    // Each number issued so far now lies below this mark, so stateOf answers forgotten for it,
    // even if it was closed before.
    m_forgottenBelow = m_next;
}

uint32_t ChassisHandles::sessionCount() const
{
    uint32_t count = 0;
    forEachSession([&](ChassisSession&) { ++count; });
    return count;
}

} // namespace qvsim

/*
 * Keeps a ring of the latest calls for each driver function, stamped from one sequence that all
 * the rings share. A ring's running total is never capped: it picks the slot to overwrite and,
 * less the capped count, gives the oldest record kept.
 */
#include "recent_calls.h"

#include <algorithm>

namespace qvsim {

void RecentCalls::record(DriverFunction function, const CallArguments& arguments,
                         int32_t status) noexcept
{
    Ring& ring = m_rings[static_cast<std::size_t>(function)];
    QvKylSimCallRecord& kept = ring.records[ring.recorded % QVKYLSIM_RECENT_CALLS];
    kept = QvKylSimCallRecord{};
    kept.sequence = ++m_sequence;
    kept.status = status;
    kept.argumentCount = arguments.count;
    std::copy(arguments.values.begin(), arguments.values.end(), kept.argument);
    std::copy(arguments.text.begin(), arguments.text.end(), kept.text);
    ++ring.recorded;
}

uint32_t RecentCalls::count(DriverFunction function) const noexcept
{
    const Ring& ring = m_rings[static_cast<std::size_t>(function)];
    return static_cast<uint32_t>(std::min<uint64_t>(ring.recorded, QVKYLSIM_RECENT_CALLS));
}

const QvKylSimCallRecord* RecentCalls::at(DriverFunction function, uint32_t index) const noexcept
{
    if (index >= count(function)) return nullptr;
    const Ring& ring = m_rings[static_cast<std::size_t>(function)];
    // With 64 kept after 70 calls, oldest is 6: index 0 reads slot 6 and index 63 wraps to slot 69
    // % 64 = 5.
    const uint64_t oldest = ring.recorded - count(function);
    return &ring.records[(oldest + index) % QVKYLSIM_RECENT_CALLS];
}

void RecentCalls::clear() noexcept
{
    for (Ring& ring : m_rings)
        ring.recorded = 0;
    m_sequence = 0;
}

} // namespace qvsim

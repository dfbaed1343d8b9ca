#include "call_holds.h"

#include <algorithm>

namespace qvsim {

bool CallHolds::add(DriverFunction function, const QvKylSimArgumentMatch& match)
{
    std::vector<QvKylSimArgumentMatch>& holds = of(function).holds;
    const bool known = std::any_of(holds.begin(), holds.end(),
                                   [&](const auto& hold) { return sameMatch(hold, match); });
    if (known) return true;
    if (holds.size() >= kMaxHoldsPerFunction) return false;
    holds.push_back(match);
    return true;
}

void CallHolds::releaseAll(PerFunction& entry) noexcept
{
    for (HeldCall* held : entry.waiting)
        held->released = true;
    entry.waiting.clear();
}

void CallHolds::lift(DriverFunction function) noexcept
{
    PerFunction& entry = of(function);
    entry.holds.clear();
    entry.heldInside = false;
    releaseAll(entry);
}

bool CallHolds::releaseOldest(DriverFunction function) noexcept
{
    std::deque<HeldCall*>& waiting = of(function).waiting;
    if (waiting.empty()) return false;
    waiting.front()->released = true;
    waiting.pop_front();
    return true;
}

void CallHolds::reset() noexcept
{
    for (PerFunction& entry : m_functions) {
        entry.holds.clear();
        entry.heldInside = false;
        releaseAll(entry);
    }
}

uint32_t CallHolds::heldCount(DriverFunction function) const noexcept
{
    return static_cast<uint32_t>(m_functions[static_cast<std::size_t>(function)].waiting.size());
}

void CallHolds::waitWhileHeld(DriverFunction function, const CallArguments& arguments,
                              std::unique_lock<std::mutex>& lock, std::condition_variable& signal)
{
    PerFunction& entry = of(function);
    const bool held = std::any_of(entry.holds.begin(), entry.holds.end(),
                                  [&](const auto& hold) { return matches(hold, arguments); });
    if (held) waitUntilReleased(entry, lock, signal);
}

void CallHolds::waitInsideWhileHeld(DriverFunction function, std::unique_lock<std::mutex>& lock,
                                    std::condition_variable& signal)
{
    PerFunction& entry = of(function);
    if (entry.heldInside) waitUntilReleased(entry, lock, signal);
}

void CallHolds::waitUntilReleased(PerFunction& entry, std::unique_lock<std::mutex>& lock,
                                  std::condition_variable& signal)
{
    HeldCall call;
    entry.waiting.push_back(&call);
    // Whoever waits for held calls may go on now.
    signal.notify_all();
    // Only a release takes the call out of the queue; should the wait itself fail, the call
    // leaves the queue on the way out so that nothing points at it any more.
    struct LeaveQueue {
        std::deque<HeldCall*>& waiting;
        HeldCall& call;
        ~LeaveQueue()
        {
            if (!call.released) std::erase(waiting, &call);
        }
    } leave{entry.waiting, call};
    signal.wait(lock, [&] { return call.released; });
}

} // namespace qvsim

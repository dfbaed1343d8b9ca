// Holds on driver calls: a call that a hold matches waits on entry, before it is counted or does
// anything, until the hold is lifted, it is let go on its own, or the system is reset. The wait
// gives up the system's lock, so every other call and the control interface go on meanwhile.
// A function can also be held inside: its calls are counted first and wait where their body asks
// (firmware loads, held that way since before holds on entry existed), in the same queue.
// Not locked itself: the simulated system guards it with its own lock, and every change that lets
// a call go is followed by a notification of the system's signal.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"
#include "qvkylsim/control.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace qvsim {

class CallHolds {
public:
    static constexpr std::size_t kMaxHoldsPerFunction = 16;

    // Adds a hold on the calls that match (one with the same match is not added twice); false
    // when the function has kMaxHoldsPerFunction already.
    bool add(DriverFunction function, const QvKylSimArgumentMatch& match);
    // Holds the function's calls where their body calls waitInsideWhileHeld.
    void holdInside(DriverFunction function) noexcept { of(function).heldInside = true; }
    // Lifts every hold of the function, on entry and inside, and lets its waiting calls go on.
    void lift(DriverFunction function) noexcept;
    // Lets the longest-waiting call of the function go on; false when none waits.
    bool releaseOldest(DriverFunction function) noexcept;
    // Lifts every hold of every function and lets every waiting call go on.
    void reset() noexcept;

    uint32_t heldCount(DriverFunction function) const noexcept;

    // Waits while a hold matches the call and it has not been let go. lock holds the system's
    // mutex, which signal is used with; the wait gives it up.
    void waitWhileHeld(DriverFunction function, const CallArguments& arguments,
                       std::unique_lock<std::mutex>& lock, std::condition_variable& signal);
    // The same for a call of a function held inside.
    void waitInsideWhileHeld(DriverFunction function, std::unique_lock<std::mutex>& lock,
                             std::condition_variable& signal);

private:
    // A waiting call, on its own thread's stack while it waits.
    struct HeldCall {
        bool released = false;
    };
    struct PerFunction {
        std::vector<QvKylSimArgumentMatch> holds;
        bool heldInside = false;
        std::deque<HeldCall*> waiting; // longest-waiting first
    };

    PerFunction& of(DriverFunction function) noexcept
    {
        return m_functions[static_cast<std::size_t>(function)];
    }
    static void releaseAll(PerFunction& entry) noexcept;
    // Queues the call and waits until it is let go.
    static void waitUntilReleased(PerFunction& entry, std::unique_lock<std::mutex>& lock,
                                  std::condition_variable& signal);

    std::array<PerFunction, kDriverFunctionCount> m_functions{};
};

} // namespace qvsim

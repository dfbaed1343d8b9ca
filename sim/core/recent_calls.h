// The record of the last calls of each driver function: what each was called with, what it
// answered and its place among the recorded calls of every function. Not locked itself: the
// simulated system guards it with its own lock.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"
#include "qvkylsim/control.h"

#include <array>
#include <cstdint>

namespace qvsim {

class RecentCalls {
public:
    // Keeps the call, dropping the oldest of the function's records when it holds
    // QVKYLSIM_RECENT_CALLS already.
    void record(DriverFunction function, const CallArguments& arguments, int32_t status) noexcept;

    // How many of the function's calls are kept.
    uint32_t count(DriverFunction function) const noexcept;
    // The kept call at index, oldest first; null past the last.
    const QvKylSimCallRecord* at(DriverFunction function, uint32_t index) const noexcept;

    // Forgets every call; the next one recorded is number 1 again.
    void clear() noexcept;

private:
    struct Ring {
        std::array<QvKylSimCallRecord, QVKYLSIM_RECENT_CALLS> records;
        uint64_t recorded = 0; // since the last clear
    };

    std::array<Ring, kDriverFunctionCount> m_rings{};
    uint64_t m_sequence = 0;
};

} // namespace qvsim

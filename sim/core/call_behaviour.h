// Per driver function: how often it was called, and the status or misbehaviour it was told to
// show. Not locked itself: the simulated system guards it with its own lock.
#pragma once

#include "driver_function.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qvsim {

enum class Fault : int32_t {
    TextWithoutNul = 1,
    SizeGrows = 2,
    CountExceedsBuffer = 3,
};

struct ActiveFault {
    Fault kind;
    uint32_t amount;
};

class CallBehaviour {
public:
    // Counts a call and answers the status it must show instead of its own, if any.
    std::optional<int32_t> startCall(DriverFunction function) noexcept;

    // The fault for a call that writes into a caller's buffer, if one is armed; a fault armed
    // once is used up.
    std::optional<ActiveFault> takeFault(DriverFunction function) noexcept;

    void injectStatus(DriverFunction function, int32_t status, uint32_t skipCalls,
                      bool always) noexcept;
    void clearStatus(DriverFunction function) noexcept;
    void injectFault(DriverFunction function, ActiveFault fault, bool always) noexcept;
    void clearFault(DriverFunction function) noexcept;

    uint64_t callCount(DriverFunction function) const noexcept;
    void resetCallCounts() noexcept;
    void reset() noexcept;

private:
    struct InjectedStatus {
        int32_t status;
        uint32_t callsToSkip;
        bool always;
    };
    struct ArmedFault {
        ActiveFault fault;
        bool always;
    };
    struct PerFunction {
        uint64_t calls = 0;
        std::optional<InjectedStatus> status;
        std::optional<ArmedFault> fault;
    };

    PerFunction& of(DriverFunction function) noexcept
    {
        return m_functions[static_cast<std::size_t>(function)];
    }

    std::array<PerFunction, kDriverFunctionCount> m_functions{};
};

} // namespace qvsim

// Per driver function: how often it was called, and the status or misbehaviour it was told to
// show. Not locked itself: the simulated system guards it with its own lock.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"
#include "qvkylsim/control.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// A status a call must show instead of its own.
struct InjectedStatus {
    int32_t status;
    // A failing chassis query call still does its work and answers its result.
    bool keepResult;
};

// How long an injection lasts and what it shows.
struct Injection {
    int32_t status = 0;
    uint32_t callsToSkip = 0;
    bool always = false;
    bool keepResult = false;
};

class CallBehaviour {
public:
    static constexpr std::size_t kMaxAimedPerFunction = 16;

    // Counts a call and answers the status it must show instead of its own, if any: the first
    // aimed injection that matches the call decides; the plain one only when none matches.
    std::optional<InjectedStatus> startCall(DriverFunction function,
                                            const CallArguments& arguments) noexcept;

    // The fault for a call that writes into a caller's buffer, if one is armed; a fault armed
    // once is used up.
    std::optional<ActiveFault> takeFault(DriverFunction function) noexcept;

    void injectStatus(DriverFunction function, const Injection& injection) noexcept;
    // An injection for the calls that match, replacing one with the same match; false when the
    // function has kMaxAimedPerFunction already.
    bool injectStatusWhere(DriverFunction function, const QvKylSimArgumentMatch& match,
                           const Injection& injection);
    // Removes the plain and every aimed injection of the function.
    void clearStatus(DriverFunction function) noexcept;
    void injectFault(DriverFunction function, ActiveFault fault, bool always) noexcept;
    void clearFault(DriverFunction function) noexcept;

    uint64_t callCount(DriverFunction function) const noexcept;
    void resetCallCounts() noexcept;
    void reset() noexcept;

private:
    struct AimedInjection {
        QvKylSimArgumentMatch match;
        Injection injection;
    };
    struct ArmedFault {
        ActiveFault fault;
        bool always;
    };
    struct PerFunction {
        uint64_t calls = 0;
        std::optional<Injection> status;
        std::vector<AimedInjection> aimed;
        std::optional<ArmedFault> fault;
    };

    PerFunction& of(DriverFunction function) noexcept
    {
        return m_functions[static_cast<std::size_t>(function)];
    }

    std::array<PerFunction, kDriverFunctionCount> m_functions{};
};

} // namespace qvsim

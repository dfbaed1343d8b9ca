// The driver calls under way now, from the moment each enters (a call held on entry included)
// until it answers. Closing a session or a handle while a call on it is under way breaks the
// driver contract: a real library would free what that call still uses. Not locked itself: the
// simulated system guards it with its own lock.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"

#include <cstdint>

namespace qvsim {

class CallsInFlight;

// Marks a call as under way for as long as it lives. The marks form a list of their own, so that
// marking a call never allocates (a call must not fail because memory ran out elsewhere).
class InFlightMark {
public:
    InFlightMark(CallsInFlight& calls, DriverFunction function,
                 const CallArguments& arguments) noexcept;
    ~InFlightMark();
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;

    DriverFunction function() const noexcept { return m_function; }
    const CallArguments& arguments() const noexcept { return m_arguments; }

private:
    friend class CallsInFlight;

    CallsInFlight& m_calls;
    DriverFunction m_function;
    const CallArguments& m_arguments;
    InFlightMark* m_previous = nullptr;
    InFlightMark* m_next = nullptr;
};

class CallsInFlight {
public:
    // How many calls under way, other than self, uses(call) picks.
    template <typename Uses> uint32_t countOthers(const InFlightMark& self, Uses uses) const
    {
        uint32_t count = 0;
        for (const InFlightMark* call = m_first; call != nullptr; call = call->m_next)
            if (call != &self && uses(*call)) ++count;
        return count;
    }

private:
    friend class InFlightMark;

    InFlightMark* m_first = nullptr;
};

inline InFlightMark::InFlightMark(CallsInFlight& calls, DriverFunction function,
                                  const CallArguments& arguments) noexcept
    : m_calls(calls), m_function(function), m_arguments(arguments), m_next(calls.m_first)
{
    if (m_next != nullptr) m_next->m_previous = this;
    m_calls.m_first = this;
}

inline InFlightMark::~InFlightMark()
{
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        m_calls.m_first = m_next;
    if (m_next != nullptr) m_next->m_previous = m_previous;
}

} // namespace qvsim

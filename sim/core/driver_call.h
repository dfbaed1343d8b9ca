// How every entry point of the four driver libraries runs: held while a hold matches it, then
// under the system's lock, after a look at the topology file, counted, with the status the control
// interface injected for it, recorded with what it answered, and without letting any exception
// out into the C caller.
#pragma once

#include "call_arguments.h"
#include "calls_in_flight.h"
#include "contract_breaches.h"
#include "driver_call_hooks.h"
#include "driver_function.h"
#include "simulated_system.h"
#include "status_report.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qvsim {

class DriverCall {
public:
    DriverCall(DriverFunction function, const CallArguments& arguments);

    SimulatedSystem& system() noexcept { return m_system; }
    Topology& topology() noexcept { return m_system.topology(); }
    std::unique_lock<std::mutex>& lock() noexcept { return m_lock; }
    DriverFunction function() const noexcept { return m_function; }
    const CallArguments& arguments() const noexcept { return m_arguments; }

    const std::optional<InjectedStatus>& injected() const noexcept { return m_injected; }

    // The misbehaviour of a call that writes into a caller's buffer, if one is armed.
    std::optional<ActiveFault> takeFault() noexcept
    {
        return m_system.calls().takeFault(m_function);
    }

    // Whether the system was reset since the call was counted: what the call does then belongs
    // to the system before the reset.
    bool resetSinceStart() const noexcept { return m_system.resetEpoch() != m_epoch; }

    // Records what the call answered (for a chassis query function: what it reported), unless a
    // reset has forgotten the call meanwhile.
    void finish(int32_t status) noexcept;

    // Records that the call breaks the driver contract, unless a reset overtook it: it then
    // belongs to the system before the reset, whose sessions and handles are forgotten.
    void breach(std::string_view what);

    // The state of session in table when it is open; null otherwise, which is a breach unless a
    // reset forgot the session.
    template <typename PerSession>
    PerSession* openSession(SessionTable<PerSession>& table, uint32_t session)
    {
        switch (table.stateOf(session)) {
        case SessionState::open:
            return table.find(session);
        case SessionState::closed:
            breach("session " + hexText(session) + " was closed");
            break;
        case SessionState::neverIssued:
            breach("session " + hexText(session) + " was never given out");
            break;
        case SessionState::forgotten:
            break;
        }
        return nullptr;
    }

    // For a call that closes session: a breach when other calls of its library in that session
    // are still under way, since a real library would free what they use.
    void breachIfSessionBusy(uint64_t session);

    // The same for what closes a handle or an object inside the session: what and value name it,
    // uses(call) tells whether a call under way uses it. Nothing is allocated unless it is busy.
    template <typename Uses> void breachIfBusy(const char* what, uint64_t value, Uses uses)
    {
        const uint32_t busy = m_system.callsInFlight().countOthers(m_inFlight, uses);
        if (busy > 0) breachOfBusy(what, value, busy);
    }

    // A breach unless pointer is set: name is the parameter the contract wants a pointer for.
    bool requirePointer(const void* pointer, const char* name);

private:
    void breachOfBusy(const char* what, uint64_t value, uint32_t busy);

    SimulatedSystem& m_system;
    DriverFunction m_function;
    const CallArguments& m_arguments;
    std::unique_lock<std::mutex> m_lock;
    // After the lock: the mark goes while the lock is still held.
    InFlightMark m_inFlight;
    std::optional<InjectedStatus> m_injected;
    uint64_t m_epoch = 0;
};

// What runs once a call's answer is known, still under the system's lock.
struct NothingAfter {
    void operator()(DriverCall&, int32_t) const noexcept {}
};

// Runs the body of a function that answers a status. An injected failure answers at once; an
// injected success or warning replaces a result that is not a failure. Any exception answers
// internalFailure. after(call, status) sees every other answer, an injected one included.
template <typename Body, typename After = NothingAfter>
int32_t answerStatus(DriverFunction function, const CallArguments& arguments,
                     int32_t internalFailure, Body body, After after = {}) noexcept
{
    const DriverCallHookScope hooks;
    try {
        DriverCall call(function, arguments);
        int32_t result = internalFailure;
        try {
            const std::optional<InjectedStatus>& injected = call.injected();
            if (injected && injected->status < 0) {
                result = injected->status;
            } else {
                result = body(call);
                if (injected && result >= 0) result = injected->status;
            }
            after(call, result);
        } catch (...) {
            result = internalFailure;
        }
        call.finish(result);
        return result;
    } catch (...) {
        return internalFailure;
    }
}

// What a chassis query function reports into its caller's status record.
struct QueryFailure {
    int32_t code = 0;
    ReportSite site{};
    std::string message;

    void set(int32_t failureCode, const ReportSite& where, std::string why)
    {
        code = failureCode;
        site = where;
        message = std::move(why);
    }
};

#define QVSIM_QUERY_FAIL(failure, code, message)                                                   \
    (failure).set((code), QVSIM_REPORT_SITE(code), (message))

// Runs the body of a chassis query function, which answers its result and reports failures into
// the caller's record. The record is written after the lock is released: its reallocate callback
// is the caller's code. A failing call answers Result{}, unless its injected failure keeps the
// result: the call then does its work, answers what it made and reports the failure as well.
template <typename Result, typename Body>
Result answerQuery(DriverFunction function, const CallArguments& arguments, qverr::Status* status,
                   int32_t internalFailure, Body body) noexcept
{
    Result result{};
    QueryFailure failure;
    const auto failInside = [&] {
        result = Result{};
        failure.code = internalFailure;
        failure.site = QVSIM_REPORT_SITE(internalFailure);
        failure.message.clear();
    };
    DriverCallHookScope hooks;
    try {
        DriverCall call(function, arguments);
        call.requirePointer(status, "status");
        try {
            const std::optional<InjectedStatus>& injected = call.injected();
            if (injected && injected->status < 0 && !injected->keepResult) {
                failure.set(injected->status, QVSIM_REPORT_SITE(injectedStatus),
                            "status injected through the control interface");
            } else {
                result = body(call, failure);
                if (failure.code < 0)
                    result = Result{};
                else if (injected && injected->status < 0)
                    failure.set(injected->status, QVSIM_REPORT_SITE(injectedStatus),
                                "status injected through the control interface after the call "
                                "did its work");
                else if (injected && injected->status > 0)
                    failure.set(injected->status, QVSIM_REPORT_SITE(injectedStatus),
                                "warning injected through the control interface");
            }
        } catch (...) {
            failInside();
        }
        call.finish(failure.code);
    } catch (...) {
        failInside();
    }
    // The record grows through the caller's own callback, whose memory is the caller's.
    hooks.end();
    if (failure.code != 0)
        reportStatus(status, failure.code, failure.site, infoOf(function).name,
                     failure.message.c_str());
    return result;
}

// Runs the body of a function that answers nothing; its record shows status 0.
template <typename Body>
void answerNothing(DriverFunction function, const CallArguments& arguments, Body body) noexcept
{
    const DriverCallHookScope hooks;
    try {
        DriverCall call(function, arguments);
        try {
            body(call);
        } catch (...) {
            // Nothing to report through: the function answers nothing.
        }
        call.finish(0);
    } catch (...) {
        // The same.
    }
}

} // namespace qvsim

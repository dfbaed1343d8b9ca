// How every entry point of the four driver libraries runs: under the system's lock, after a look
// at the topology file, counted, with the status the control interface injected for it, and
// without letting any exception out into the C caller.
#pragma once

#include "driver_function.h"
#include "simulated_system.h"
#include "status_report.h"

#include <mutex>
#include <optional>
#include <string>

namespace qvsim {

class DriverCall {
public:
    explicit DriverCall(DriverFunction function);

    SimulatedSystem& system() noexcept { return m_system; }
    Topology& topology() noexcept { return m_system.topology(); }
    std::unique_lock<std::mutex>& lock() noexcept { return m_lock; }

    const std::optional<int32_t>& injectedStatus() const noexcept { return m_injected; }

    // The misbehaviour of a call that writes into a caller's buffer, if one is armed.
    std::optional<ActiveFault> takeFault() noexcept
    {
        return m_system.calls().takeFault(m_function);
    }

private:
    SimulatedSystem& m_system;
    DriverFunction m_function;
    std::unique_lock<std::mutex> m_lock;
    std::optional<int32_t> m_injected;
};

// Runs the body of a function that answers a status. An injected failure answers at once; an
// injected success or warning replaces a result that is not a failure. Any exception answers
// internalFailure.
template <typename Body>
int32_t answerStatus(DriverFunction function, int32_t internalFailure, Body body) noexcept
{
    try {
        DriverCall call(function);
        const std::optional<int32_t> injected = call.injectedStatus();
        if (injected && *injected < 0) return *injected;
        const int32_t result = body(call);
        return injected && result >= 0 ? *injected : result;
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
// is the caller's code. A failing call answers Result{}.
template <typename Result, typename Body>
Result answerQuery(DriverFunction function, qverr::Status* status, int32_t internalFailure,
                   Body body) noexcept
{
    Result result{};
    QueryFailure failure;
    try {
        DriverCall call(function);
        const std::optional<int32_t> injected = call.injectedStatus();
        if (injected && *injected < 0) {
            failure.set(*injected, QVSIM_REPORT_SITE(injectedStatus),
                        "status injected through the control interface");
        } else {
            result = body(call, failure);
            if (failure.code < 0)
                result = Result{};
            else if (injected && *injected > 0)
                failure.set(*injected, QVSIM_REPORT_SITE(injectedStatus),
                            "warning injected through the control interface");
        }
    } catch (...) {
        result = Result{};
        failure.code = internalFailure;
        failure.site = QVSIM_REPORT_SITE(internalFailure);
        failure.message.clear();
    }
    if (failure.code != 0)
        reportStatus(status, failure.code, failure.site, infoOf(function).name,
                     failure.message.c_str());
    return result;
}

// Runs the body of a function that answers nothing.
template <typename Body> void answerNothing(DriverFunction function, Body body) noexcept
{
    try {
        DriverCall call(function);
        body(call);
    } catch (...) {
        // Nothing to report through: the function answers nothing.
    }
}

} // namespace qvsim

// The functions a test may have the system call on the calling thread around the work of every
// driver call (qvkylsim_setDriverCallHooks), so that a test which makes the code under test run
// out of memory can let the simulated libraries allocate as usual.
#pragma once

#include "qvkylsim/control.h"

namespace qvsim {

void setDriverCallHooks(QvKylSimCallHook begin, QvKylSimCallHook end) noexcept;

// Calls the begin hook when made and its end hook when it ends, or at end(), whichever comes
// first: a pair is always completed with the end hook that belongs to its begin.
class DriverCallHookScope {
public:
    DriverCallHookScope() noexcept;
    ~DriverCallHookScope() { end(); }
    DriverCallHookScope(const DriverCallHookScope&) = delete;
    DriverCallHookScope& operator=(const DriverCallHookScope&) = delete;

    void end() noexcept;

private:
    QvKylSimCallHook m_end = nullptr;
};

} // namespace qvsim

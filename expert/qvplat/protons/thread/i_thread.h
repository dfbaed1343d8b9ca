// The body of a thread that a tThreadController runs.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

class iThread {
public:
    virtual ~iThread() = default;

    // The thread body. Nothing may leave it: a thread has no caller to take an exception.
    virtual void run() noexcept = 0;

protected:
    iThread() = default;
    iThread(const iThread&) = default;
    iThread& operator=(const iThread&) = default;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000

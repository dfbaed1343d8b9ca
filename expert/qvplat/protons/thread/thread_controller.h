// Runs one iThread on a thread of its own named "qvkylcfe". The owner serialises start, join and
// destruction; it joins before it destroys the controller, whose destructor only closes the
// handle.
#pragma once

#include "qvplat/protons/thread/i_thread.h"
#include "qvplat/protons/thread/thread_record.h"
#include "status/plat_status.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

class tThreadController {
public:
    static constexpr const char* kThreadName = "qvkylcfe";

    tThreadController() noexcept = default;
    virtual ~tThreadController();
    tThreadController(const tThreadController&) = delete;
    tThreadController& operator=(const tThreadController&) = delete;

    // Runs thread.run() on a new thread. While an earlier thread has not been joined, sets
    // kPlatErrThreadRunning and changes nothing; the handle of a joined one is closed first.
    // Does nothing when status already holds an error.
    void start(iThread& thread, qverr::tPlatStatus& status) noexcept;

    // Waits without a time limit for the thread's end (when one was started).
    void join() noexcept;

    const tThreadRecord& threadRecord() const noexcept { return m_thread; }

private:
    static void runThread(void* context) noexcept;

    tThreadRecord m_thread;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000

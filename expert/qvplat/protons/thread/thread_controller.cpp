#include "qvplat/protons/thread/thread_controller.h"

#include "status/platform_codes.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

tThreadController::~tThreadController()
{
    closeThread(m_thread);
}

void tThreadController::start(iThread& thread, qverr::tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (m_thread.running) {
        QVPLAT_SET(status, qverr::kPlatErrThreadRunning);
        return;
    }
    // An earlier thread has ended and been joined; its handle is still held.
    closeThread(m_thread);
    startThread(&runThread, &thread, m_thread, kThreadName, status);
}

void tThreadController::join() noexcept
{
    joinThread(m_thread);
}

void tThreadController::runThread(void* context) noexcept
{
    static_cast<iThread*>(context)->run();
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000

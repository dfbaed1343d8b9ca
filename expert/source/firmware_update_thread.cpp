/*
 * Ties one firmware update to one thread: start() hands this object to the controller as the
 * thread's body, and run() passes the stored flag and image to the device.
 */
#include "firmware_update_thread.h"

#include "source/pcie_kx16.h"
#include "status/plat_status.h"

namespace nQvKylConfixExpert_15_0 {

cFirmwareUpdateThread::cFirmwareUpdateThread(bool force, IcxSysBinaryImage& image,
                                             cPcieKx16& device) noexcept
    : m_force(force), m_image(&image), m_device(device)
{
}

cFirmwareUpdateThread::~cFirmwareUpdateThread()
{
    // Joins in the destructor body, while the members run() reads still exist.
    join();
}

void cFirmwareUpdateThread::start()
{
    qverr::tPlatStatus status;
    tThreadController::start(*this, status);
    if (!threadRecord().started) qverr::throwIfError(status);
}

void cFirmwareUpdateThread::run() noexcept
{
    m_device.RunFirmwareUpdate(m_force, m_image.Get());
}

} // namespace nQvKylConfixExpert_15_0

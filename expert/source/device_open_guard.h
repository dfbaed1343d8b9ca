// DeviceOpenGuard: a scoped open of a PCIe-KX16 card by its driver identifier, shared by every
// user of one item through the item's open count, so that the first user opens the card and the
// last one closes it however many operations use it at once.
#pragma once

#include "deps/cabledPcieDriverWrapper/i_cabled_pcie_driver_wrapper.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

class DeviceOpenGuard {
public:
    // A null wrapper or count throws a qverr::Exception with E_FAIL. Otherwise, under the
    // process-wide device-open lock, opens the card when the count is 0 (a failing open is thrown
    // and counts nothing) and counts this user.
    DeviceOpenGuard(iCabledPcieDriverWrapper* cabledPcie, uint16_t id, uint32_t* openCount);
    // Under the same lock: uncounts this user and closes the card when it was the last.
    ~DeviceOpenGuard();

    DeviceOpenGuard(const DeviceOpenGuard&) = delete;
    DeviceOpenGuard& operator=(const DeviceOpenGuard&) = delete;

private:
    iCabledPcieDriverWrapper& m_cabledPcie;
    const uint16_t m_id;
    uint32_t& m_openCount;
};

} // namespace nQvKylConfixExpert_15_0

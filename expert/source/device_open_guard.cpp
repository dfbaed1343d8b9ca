#include "device_open_guard.h"

#include "confixcpp/propbag/cqv_cs.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "status/exception.h"

#include <qvkylcfe/cxbase.h>

// clang-format off
// E_FAIL written out as the platform headers compose it; the status text names it in this form.
#define DEVICE_OPEN_GUARD_E_FAIL (static_cast<HRESULT>(((1)?(-2147483647L-1):0) | ((0)<<16) | (0x4005L)))
// clang-format on

namespace nQvKylConfixExpert_15_0 {

namespace {

static_assert(DEVICE_OPEN_GUARD_E_FAIL == E_FAIL);

// Guards the open counts of every PCIe-KX16 item of the process; it lives as long as the library.
Toolbin::CqvCS& deviceOpenLock()
{
    static Toolbin::CqvCS lock;
    return lock;
}

iCabledPcieDriverWrapper& requireWrapper(iCabledPcieDriverWrapper* cabledPcie, uint32_t* openCount)
{
    if (cabledPcie == nullptr || openCount == nullptr) QVERR_THROW(DEVICE_OPEN_GUARD_E_FAIL);
    return *cabledPcie;
}

} // namespace

DeviceOpenGuard::DeviceOpenGuard(iCabledPcieDriverWrapper* cabledPcie, uint16_t id,
                                 uint32_t* openCount)
    : m_cabledPcie(requireWrapper(cabledPcie, openCount)), m_id(id), m_openCount(*openCount)
{
    Toolbin::CqvCSLock hold(deviceOpenLock());
    if (m_openCount == 0) m_cabledPcie.openDeviceByDeviceIdentifier(m_id);
    ++m_openCount;
}

DeviceOpenGuard::~DeviceOpenGuard()
{
    Toolbin::CqvCSLock hold(deviceOpenLock());
    if (--m_openCount == 0) static_cast<void>(m_cabledPcie.closeDevice(m_id));
}

} // namespace nQvKylConfixExpert_15_0

#include "kyl_manager_wrapper_internal.h"

#include "deps/driver_library_binding.h"
#include "status/exception.h"

#include <algorithm>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

cKylManagerWrapperInternal::cKylManagerWrapperInternal(const char* libraryName)
    : cKylManagerWrapper_ex(libraryName)
{
    bindEntryPoint(m_getDeviceHandles, module(), "kylManager_getDeviceHandles");
    if (m_getDeviceHandles == nullptr) QVERR_THROW(kKylManErrSoftwareFault);
}

void cKylManagerWrapperInternal::getDeviceHandles(std::vector<uint32_t>& handles)
{
    const cDriverSession::tCall session = currentSession();

    // The answer to the size query does not matter: the fetch reports any trouble.
    uint64_t count = 0;
    static_cast<void>(m_getDeviceHandles(session.value(), nullptr, &count));

    // Never an empty array: a null one would ask for the size again.
    std::vector<uint32_t> fetched(std::max<uint64_t>(count, 1), 0);
    uint64_t written = count;
    const int32_t l_Status = m_getDeviceHandles(session.value(), fetched.data(), &written);
    if (l_Status < 0) QVERR_THROW(l_Status);

    // A library claiming more than it had room for wrote no more than that room.
    fetched.resize(std::min(written, count));
    handles.swap(fetched);
}

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0

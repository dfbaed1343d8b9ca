// The expert's link-manager wrapper: the device attributes of its base and the list of devices.
#pragma once

#include "i_kyl_manager_wrapper_internal.h"
#include "kyl_manager_wrapper_ex.h"

#include "qvdrivers/qvkylmgr.h"

#include <cstdint>
#include <vector>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

// The factory lists devices through the iKylManagerWrapperInternal face and reads their
// attributes through the iKylManagerWrapper_ex face, reached by a dynamic cast.
class cKylManagerWrapperInternal : public cKylManagerWrapper_ex, public iKylManagerWrapperInternal {
public:
    // Loads and binds as cKylManagerWrapper_ex does, then binds kylManager_getDeviceHandles the
    // same way; whatever fails is thrown and the library is unloaded again.
    explicit cKylManagerWrapperInternal(const char* libraryName = kKylManagerLibraryName);

    // Asks the link manager how many devices it has, then fetches that many. A fetch that
    // fails, for instance because devices arrived since the count was given, is thrown; a fetch
    // that claims more entries than it was given room for yields only those it had room for.
    void getDeviceHandles(std::vector<uint32_t>& handles) override;

private:
    decltype(&kylManager_getDeviceHandles) m_getDeviceHandles = nullptr;
};

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0

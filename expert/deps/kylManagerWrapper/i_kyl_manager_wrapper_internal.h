// The link manager as the device factory sees it: the list of devices.
#pragma once

#include <cstdint>
#include <vector>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

class iKylManagerWrapperInternal {
public:
    virtual ~iKylManagerWrapperInternal() = default;

    // Replaces handles with the handles of every device of the link. Needs an open session
    // (kKylManErrSoftwareFault otherwise); a failure of the link manager is thrown as a
    // qverr::Exception carrying its status.
    virtual void getDeviceHandles(std::vector<uint32_t>& handles) = 0;

protected:
    iKylManagerWrapperInternal() = default;
    iKylManagerWrapperInternal(const iKylManagerWrapperInternal&) = default;
    iKylManagerWrapperInternal& operator=(const iKylManagerWrapperInternal&) = default;
};

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0

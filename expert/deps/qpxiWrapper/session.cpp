/*
 * Opens a session and, from it, the devices and chassis of the description. Opening goes through
 * the inherited adopt, so a handle that comes with an error is closed before the throw.
 */
#include "session.h"

#include "qvdrivers/qvqpxi.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace qvqpxi {

boost::shared_ptr<Session> Session::open(QPXILibrary& library)
{
    Session session = adopt<Session>(
        library, [&](qverr::Status* status) { return library.openPXISession(0, status); });
    // Moving hands the handle to the shared object without a duplicate; the local session is left
    // with 0 and closes nothing.
    return boost::make_shared<Session>(std::move(session));
}

Device Session::openDeviceByAddr(uint64_t address) const
{
    return adopt<Device>(library(), [&](qverr::Status* status) {
        return library().openDeviceByAddr(handle(), address, status);
    });
}

Chassis Session::openChassisByNumber(uint32_t number) const
{
    return adopt<Chassis>(library(), [&](qverr::Status* status) {
        return library().openChassisByNumber(handle(), number, status);
    });
}

std::vector<Chassis> Session::getChassis() const
{
    return listContained<Chassis>(qvqpxi_api::kQpxiContainerChassis);
}

uint32_t Session::waitForSessionInvalidation(uint32_t timeout) const
{
    qverr::LocalStatus status;
    // A cancelled wait is reported in these flags, not as an exception; only an error in the
    // status throws.
    const uint32_t flags =
        library().waitForSessionInvalidation(handle(), timeout, status.pointer());
    status.throwIfError();
    return flags;
}

void Session::cancelWaitForInvalidation() const noexcept
{
    library().cancelWaitForInvalidation(handle());
}

} // namespace qvqpxi

#include "source/tessel_install_checker.h"

#include "pxidrivertools/registry/user/registry_string.h"
#include "pxidrivertools/slotpath/scan_fields.h"
#include "status/plat_status.h"

#include <string>

namespace nQvKylConfixExpert_15_0 {

namespace {

// The major number is the version's first two characters at most.
constexpr unsigned kMajorNumberWidth = 2;
constexpr uint32_t kFirstNewMajorNumber = 15;

} // namespace

uint32_t cTesselInstallChecker::getInstallState() noexcept
{
    try {
        uint32_t type = 0;
        std::string version;
        qverr::tPlatStatus status;
        nQvPxiDriverTools_1_0::readRegistryString(type, version, status);
        qverr::throwIfError(status);

        // A text that does not begin with a digit leaves the major number at 0: the scanner's
        // blanks and sign, which a version text never has, are not let in.
        const char* position = version.c_str();
        uint32_t major = 0;
        if (*position >= '0' && *position <= '9')
            static_cast<void>(
                nQvPxiDriverTools_1_0::scanDecimalField(position, kMajorNumberWidth, major));
        return major < kFirstNewMajorNumber ? kTesselBeforeMajor15 : kTesselMajor15OrLater;
    } catch (...) {
        // A missing key or value, and running out of memory, all mean nothing could be read.
        return kTesselNotInstalled;
    }
}

} // namespace nQvKylConfixExpert_15_0

// The install check of the chassis platform services, from the version the registry holds.
#pragma once

#include "source/i_tessel_install_checker.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// Reads the registry on every call, so an installation that changes while the expert runs is
// seen by the next device that builds its properties.
class cTesselInstallChecker final : public iTesselInstallChecker {
public:
    // kTesselNotInstalled when the runtime version cannot be read; otherwise the major number,
    // scanned as C's "%02u" scans it (white space skipped, then at most two characters, a sign
    // among them, and 0 when no number starts there), decides between kTesselBeforeMajor15 and
    // kTesselMajor15OrLater.
    uint32_t getInstallState() noexcept override;
};

} // namespace nQvKylConfixExpert_15_0

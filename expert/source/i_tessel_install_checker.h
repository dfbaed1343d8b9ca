// Which generation of the chassis platform services is installed; some device properties depend
// on it.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// Answers of getInstallState.
inline constexpr uint32_t kTesselNotInstalled = 0;  // no version could be read
inline constexpr uint32_t kTesselBeforeMajor15 = 1; // a version whose major number is below 15
inline constexpr uint32_t kTesselMajor15OrLater = 2;

class iTesselInstallChecker {
public:
    virtual ~iTesselInstallChecker() = default;

    // Never throws: whatever goes wrong answers kTesselNotInstalled.
    virtual uint32_t getInstallState() noexcept = 0;

protected:
    iTesselInstallChecker() = default;
    iTesselInstallChecker(const iTesselInstallChecker&) = default;
    iTesselInstallChecker& operator=(const iTesselInstallChecker&) = default;
};

} // namespace nQvKylConfixExpert_15_0

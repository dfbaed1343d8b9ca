// The firmware update states of a PCIe-KX16 item, as the host reads them.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// No update has run since the item was made.
inline constexpr uint32_t kFwStateIdle = 2;
// An update was accepted and its thread has not finished.
inline constexpr uint32_t kFwStateUpdating = 0xFFFFFFFE;
// The last update loaded every image and applied the firmware.
inline constexpr uint32_t kFwStateSucceeded = 3;
// The last update failed.
inline constexpr uint32_t kFwStateFailed = 5;

} // namespace nQvKylConfixExpert_15_0

// What the cabled-PCIe driver was asked to do with firmware, in order, with the bytes of every
// image it was handed.
#pragma once

#include "qvkylsim/control.h"

#include <cstdint>
#include <vector>

namespace qvsim {

struct FirmwareLogEntry {
    QvKylSimFirmwareEvent event;
    std::vector<uint8_t> bytes;
};

using FirmwareLog = std::vector<FirmwareLogEntry>;

} // namespace qvsim

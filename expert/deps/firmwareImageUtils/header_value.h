// Reading one value of the package header: the bytes after the first occurrence of its key, up
// to the line's end.
#pragma once

#include "status/plat_status.h"

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

// value := the bytes from the end of the key's first occurrence up to the byte before the first
// LF after it (the CR of a CR LF line end; a lone LF therefore costs the value its last byte).
// Failures, with value left as it was: a null data or key (qvplaterr_invalidParameter); no
// occurrence with the whole key inside the data, no LF after it, or an LF right after the key,
// which leaves no room for the CR (kImageErrMalformed); the value cannot be stored
// (qvplaterr_memoryFull). Does nothing when status holds an error.
void getHeaderValue(const uint8_t* data, uint32_t size, const char* key, std::string& value,
                    tPlatStatus& status) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

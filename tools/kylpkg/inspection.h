// What kylpkg inspect finds in a package, through the expert's own readers: the header check,
// every block the walk reads, how the walk ends, and the verdict on an update with the package.
#pragma once

#include "exit_codes.h"

#include "deps/firmwareImageUtils/image_block.h"
#include "deps/firmwareImageUtils/image_block_walk.h"
#include "deps/firmwareImageUtils/package_header.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kylpkg {

namespace fw = nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

struct tInspection {
    uint64_t size = 0;
    fw::tPackageHeaderCheck header;
    // The blocks the walk read, loaded or refused. Their texts point into the package's bytes;
    // their decoded bytes are gone.
    std::vector<fw::tImageBlock> blocks;
    fw::tBlockWalkReport walk;
    // A "HardwareTarget::" after the walk's end: bytes that look like a block but do not frame,
    // which the update passes over.
    bool ignoredBlock = false;
    uint32_t ignoredBlockAt = 0;

    bool updateSucceeds() const noexcept { return header.accepted() && walk.succeeded(); }
    eExitCode exitCode() const noexcept;
};

// Inspects the package's bytes, which must outlive the inspection. size is the package's size:
// a package larger than its bytes (beyond 4 GiB - 1 bytes, not read) is refused unread.
tInspection inspectPackage(const std::vector<uint8_t>& bytes, uint64_t size);

// What a status code of the readers means.
const char* statusMeaning(int32_t code);

// Why a block was refused.
const char* verdictMeaning(fw::eBlockVerdict verdict);

// A text of the package as it can be shown: printable ASCII as it is, other bytes as \xNN, at
// most 80 characters and then "...".
std::string printable(std::string_view text);

} // namespace kylpkg

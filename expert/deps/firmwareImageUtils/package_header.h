// The check of a package's header that decides whether an update may start: the file's CRC, its
// format, the card models it fits and its version. The check reports what it read and every
// check that failed, so that a tool can say why a package is refused.
#pragma once

#include "status/plat_status.h"

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

// The model a package must name to fit the card.
constexpr const char* kModelKx16 = "QV PCIe-KX16";
// The lowest file format the card accepts.
constexpr uint32_t kLowestFileFormat = 4;

// Why a header is refused; a check sets one bit for each reason that applies.
enum eHeaderRefusal : uint32_t {
    kHeaderImageTooLarge = 1u << 0,    // more than 4 GiB - 1 bytes: nothing was read
    kHeaderValueUnreadable = 1u << 1,  // a value is missing or could not be read (status)
    kHeaderFormatTooLow = 1u << 2,     // FileFormat, as uint32, below kLowestFileFormat
    kHeaderModelMissing = 1u << 3,     // SupportedModelList lacks kModelKx16
    kHeaderCrcMismatch = 1u << 4,      // FileCRC differs from the computed CRC
    kHeaderVersionMalformed = 1u << 5, // PackageVersion packs to 0
};

struct tHeaderValue {
    const char* key = nullptr; // "FileCRC::" and so on
    std::string text;          // the value as the header holds it, when read
    tPlatStatus status;        // the outcome of reading it
    bool read() const noexcept { return !status.isError(); }
};

struct tPackageHeaderCheck {
    tHeaderValue fileCrcValue;
    tHeaderValue formatValue;
    tHeaderValue modelsValue;
    tHeaderValue versionValue;

    uint32_t fileCrc = 0;        // FileCRC, read as strtoul reads it
    uint32_t computedCrc = 0;    // imageCrc32 of the bytes after the FileCRC line
    uint32_t format = 0;         // FileFormat, read as atoi reads it, as uint32
    uint32_t packageVersion = 0; // PackageVersion packed (parseVersion)

    // The first failure among the four reads, in the order above: what one status shared by
    // the reads would hold.
    tPlatStatus status;
    uint32_t refusals = 0; // eHeaderRefusal bits

    bool accepted() const noexcept { return refusals == 0; }
};

// Checks the header of the size bytes at data (the bytes need not end in a NUL). A value that
// was not read takes no part in the checks on values: its failure alone refuses the header.
tPackageHeaderCheck checkPackageHeader(const uint8_t* data, uint64_t size) noexcept;

// The same check in two halves, for a reader that takes the FileCRC along with other work on the
// package (package_check.h): the header's values and every check on them, then the CRC of the
// bytes fileCrcRange names, computed by the caller, and its comparison.
tPackageHeaderCheck checkPackageHeaderValues(const uint8_t* data, uint64_t size) noexcept;

struct tByteRange {
    uint64_t begin = 0;
    uint64_t end = 0; // empty when end <= begin
};
// The bytes the FileCRC covers: all after the FileCRC line, none when there is no data.
tByteRange fileCrcRange(const tPackageHeaderCheck& check, const uint8_t* data,
                        uint64_t size) noexcept;
void checkFileCrc(tPackageHeaderCheck& check, uint32_t computedCrc) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

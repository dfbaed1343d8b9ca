// One image block of a package as the block walk read it: where it lies, what its lines say,
// what its Base64 text decoded to, and whether it can be loaded.
#pragma once

#include <cstdint>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

enum class eBlockVerdict : uint8_t {
    loaded,             // decoded to the stated length and CRC: handed to the driver
    wrongHeaderVersion, // HeaderVersion is not 1
    wrongUpdateType,    // UpdateType is not the ten bytes "FWUpdate" with their quotes
    textOutsidePayload, // the sub-header's empty line lies beyond the payload's end
    emptyText,          // no Base64 text between the sub-header and the payload's end
    decodedTooLong,     // the text holds more bytes than the block's ByteCount N
    lengthMismatch,     // the decoded length differs from the sub-header's ByteCount M
    crcMismatch,        // the decoded bytes' CRC differs from the sub-header's CRC
};

struct tImageBlock {
    uint32_t index = 0;       // 0 for the first block of the package
    uint32_t searchStart = 0; // where the block's search area begins
    uint32_t payload = 0;     // offset of its payload
    uint32_t text = 0;        // offset of its Base64 text, after the sub-header's empty line
    uint32_t end = 0;         // offset just after its payload

    // The values, each the first after the block's search area begins.
    uint32_t byteCount = 0; // "\nByteCount::" N: the room the text is decoded into
    std::string_view versionText;
    uint32_t version = 0; // versionText packed when it holds a full stop, else read as atoi
    int32_t headerVersion = 0;
    uint32_t target = 0; // ImageTarget, handed to the driver as it is
    std::string_view updateType;

    // The sub-header's values, the first after the payload begins.
    uint32_t statedLength = 0; // ByteCount M
    uint32_t statedCrc = 0;

    // What the text decoded to, when it was decoded: the bytes stay valid until the walk reads
    // the next block.
    bool decoded = false;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint32_t computedCrc = 0;

    eBlockVerdict verdict = eBlockVerdict::loaded;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

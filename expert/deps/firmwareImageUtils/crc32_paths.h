// The ways imageCrc32 can be computed, for the tests that hold them against each other and the
// benchmarks that measure them. Each update function carries the register from one piece of a
// message to the next: imageCrc32 is ~update(kImageCrc32Initial, bytes, length).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

enum class eCrcPath {
    byteTable,       // one table lookup per byte: the definition
    slicedTable,     // sixteen bytes a step through sixteen tables, portable
    carrylessMul128, // folding with PCLMULQDQ, 128 bytes a step in eight 128-bit lanes
    carrylessMul256, // folding with VPCLMULQDQ, 128 bytes a step in four 256-bit registers
    carrylessMul512, // folding with VPCLMULQDQ, 256 bytes a step in four 512-bit registers
    // the same, and at the same time the CRC32 instruction (SSE4.2) on three parts of the message
    // whose bits GFNI reverses; short pieces as carrylessMul512
    carrylessMul512WithCrcInstruction,
};

// Whether this processor can run the path (the table paths always can).
bool isAvailable(eCrcPath path) noexcept;

// The path imageCrc32 uses: the fastest available one.
eCrcPath selectedPath() noexcept;

// The CRC of the bytes by the given path, which must be available, and its register form.
uint32_t imageCrc32With(eCrcPath path, const uint8_t* bytes, std::size_t length) noexcept;
uint32_t updateWith(eCrcPath path, uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;

uint32_t updateByteTable(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;
uint32_t updateSlicedTable(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;
// These four are compiled for instruction sets the processor may lack: call them only when
// isAvailable says so. Pieces too short to fold go through the sliced tables, pieces too short
// for a step of 512-bit registers through the 256-bit path, and pieces too short to share through
// the 512-bit path.
uint32_t updateCarrylessMul128(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;
uint32_t updateCarrylessMul256(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;
uint32_t updateCarrylessMul512(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;
uint32_t updateCarrylessMul512WithCrcInstruction(uint32_t crc, const uint8_t* bytes,
                                                 std::size_t length) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32

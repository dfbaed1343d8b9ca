/*
 * Computes the package CRC by handing the bytes to one of several implementations, which differ in
 * the processor instructions they need. The two public functions use the path that selectedPath
 * picks from the processor's features; the functions in crc32 let the caller name one. Update
 * functions take and return the raw register, and only the imageCrc32 functions complement it.
 */
#include "image_crc32.h"

#include "crc32_paths.h"
#include "processor_features.h"

#include <initializer_list>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace crc32 {

bool isAvailable(eCrcPath path) noexcept
{
    const tProcessorFeatures& cpu = processorFeatures();
    switch (path) {
    case eCrcPath::byteTable:
    case eCrcPath::slicedTable:
        return true;
    case eCrcPath::carrylessMul128:
        return cpu.pclmulqdq && cpu.ssse3;
    case eCrcPath::carrylessMul256:
        return cpu.pclmulqdq && cpu.ssse3 && cpu.avx2 && cpu.vpclmulqdq;
    case eCrcPath::carrylessMul512:
        // Its short pieces go through the 256-bit path.
        return isAvailable(eCrcPath::carrylessMul256) && cpu.avx512f && cpu.avx512bw;
    case eCrcPath::carrylessMul512WithCrcInstruction:
        // Requirements add up through the nested calls: this path also needs everything the
        // 512-bit and 256-bit paths need.
        return isAvailable(eCrcPath::carrylessMul512) && cpu.sse42 && cpu.gfni;
    }
    return false;
}

eCrcPath selectedPath() noexcept
{
    // Initialised on the first call, once even when threads race; later calls only read it.
    static const eCrcPath selected = [] {
        // Widest first, as the first available path wins: with pclmulqdq, ssse3 and avx2 but no
        // vpclmulqdq, the first three fail and carrylessMul128 is taken.
        for (eCrcPath path :
             {eCrcPath::carrylessMul512WithCrcInstruction, eCrcPath::carrylessMul512,
              eCrcPath::carrylessMul256, eCrcPath::carrylessMul128})
            if (isAvailable(path)) return path;
        return eCrcPath::slicedTable;
    }();
    return selected;
}

// Does not consult isAvailable, so the caller must pass a path this processor has.
uint32_t updateWith(eCrcPath path, uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    switch (path) {
    case eCrcPath::byteTable:
        return updateByteTable(crc, bytes, length);
    case eCrcPath::slicedTable:
        return updateSlicedTable(crc, bytes, length);
    case eCrcPath::carrylessMul128:
        return updateCarrylessMul128(crc, bytes, length);
    case eCrcPath::carrylessMul256:
        return updateCarrylessMul256(crc, bytes, length);
    case eCrcPath::carrylessMul512:
        return updateCarrylessMul512(crc, bytes, length);
    case eCrcPath::carrylessMul512WithCrcInstruction:
        return updateCarrylessMul512WithCrcInstruction(crc, bytes, length);
    }
    return updateByteTable(crc, bytes, length);
}

uint32_t imageCrc32With(eCrcPath path, const uint8_t* bytes, std::size_t length) noexcept
{
    return ~updateWith(path, kImageCrc32Initial, bytes, length);
}

} // namespace crc32

uint32_t imageCrc32(const uint8_t* bytes, std::size_t length) noexcept
{
    return crc32::imageCrc32With(crc32::selectedPath(), bytes, length);
}

uint32_t imageCrc32Update(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    // Left uncomplemented, so that the result can be passed in as crc for the next piece.
    return crc32::updateWith(crc32::selectedPath(), crc, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

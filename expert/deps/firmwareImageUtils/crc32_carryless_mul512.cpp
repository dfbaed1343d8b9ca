// Compiled for AVX-512F, AVX-512BW, PCLMULQDQ and VPCLMULQDQ (CMakeLists.txt); nothing here runs
// unless the processor has them. Everything defined here is an entry point or has internal
// linkage, and the headers bring only intrinsics, compile-time constants and functions of
// internal linkage, so no function built for these instructions can stand in at link time for
// one that portable code calls.
#include "crc32_paths.h"
#include "crc32_wide_folder.h"

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

uint32_t updateCarrylessMul512(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    constexpr std::size_t kStep = cWideFolder::kStep;
    if (length < kStep)
        return length < 16 ? updateSlicedTable(crc, bytes, length)
                           : cWideFolder::updateShort(crc, bytes, length);
    cWideFolder folder;
    folder.start(bytes, crc);
    bytes += kStep;
    length -= kStep;
    for (; length >= kStep; bytes += kStep, length -= kStep)
        for (int i = 0; i < 4; ++i)
            folder.fold(i, folder.lanesOf(bytes + 64 * i));
    return folder.finish(bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32

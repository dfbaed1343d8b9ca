// The instruction sets of this processor that the fast paths use, as the processor and the
// operating system report them: an extension that works on the 256-bit or 512-bit registers
// counts only when the operating system saves those registers.
#pragma once

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

struct tProcessorFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false; // the CRC32 instruction among others
    bool pclmulqdq = false;
    bool avx2 = false;
    bool vpclmulqdq = false;  // on 256-bit registers: needs AVX as well
    bool avx512f = false;     // the 512-bit registers and the mask registers
    bool avx512bw = false;    // byte and word operations on them
    bool avx512vbmi = false;  // byte permutes across a whole register
    bool avx512vbmi2 = false; // byte compress and expand
    bool gfni = false;        // affine transforms of the bits of bytes; here with AVX-512F
};

// Asked once, then remembered.
const tProcessorFeatures& processorFeatures() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

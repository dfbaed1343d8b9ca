// The instruction sets of this processor that the fast paths use, as the processor and the
// operating system report them: an extension that works on the 256-bit registers counts only
// when the operating system saves those registers.
#pragma once

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

struct tProcessorFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool pclmulqdq = false;
    bool avx2 = false;
    bool vpclmulqdq = false; // on 256-bit registers: needs AVX as well
};

// Asked once, then remembered.
const tProcessorFeatures& processorFeatures() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

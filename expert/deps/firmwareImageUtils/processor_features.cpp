#include "processor_features.h"

#include <cpuid.h>

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

constexpr unsigned kLeaf1Ssse3 = 1u << 9;       // ECX
constexpr unsigned kLeaf1Sse41 = 1u << 19;      // ECX
constexpr unsigned kLeaf1Sse42 = 1u << 20;      // ECX
constexpr unsigned kLeaf1Pclmulqdq = 1u << 1;   // ECX
constexpr unsigned kLeaf1Osxsave = 1u << 27;    // ECX
constexpr unsigned kLeaf1Avx = 1u << 28;        // ECX
constexpr unsigned kLeaf7Avx2 = 1u << 5;        // EBX
constexpr unsigned kLeaf7Vpclmulqdq = 1u << 10; // ECX
constexpr unsigned kLeaf7Avx512f = 1u << 16;    // EBX
constexpr unsigned kLeaf7Avx512bw = 1u << 30;   // EBX
constexpr unsigned kLeaf7Avx512vbmi = 1u << 1;  // ECX
constexpr unsigned kLeaf7Avx512vbmi2 = 1u << 6; // ECX
constexpr unsigned kLeaf7Gfni = 1u << 8;        // ECX
// XCR0: the operating system saves the SSE and the upper AVX register state, and for AVX-512
// also the mask registers and both halves of the 512-bit register state.
constexpr uint64_t kXmmAndYmmState = 0x6;
constexpr uint64_t kZmmState = 0xE0;

// XGETBV raises an invalid-opcode fault unless OSXSAVE is set, so the caller must test that bit
// first.
uint64_t extendedControlRegister0() noexcept
{
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t(high) << 32 | low;
}

tProcessorFeatures queryFeatures() noexcept
{
    tProcessorFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.ssse3 = (ecx & kLeaf1Ssse3) != 0;
    features.sse41 = (ecx & kLeaf1Sse41) != 0;
    features.sse42 = (ecx & kLeaf1Sse42) != 0;
    features.pclmulqdq = (ecx & kLeaf1Pclmulqdq) != 0;
    if ((ecx & kLeaf1Osxsave) == 0 || (ecx & kLeaf1Avx) == 0) return features;
    const uint64_t savedState = extendedControlRegister0();
    if ((savedState & kXmmAndYmmState) != kXmmAndYmmState) return features;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.avx2 = (ebx & kLeaf7Avx2) != 0;
    features.vpclmulqdq = (ecx & kLeaf7Vpclmulqdq) != 0;
    if ((savedState & kZmmState) != kZmmState) return features;
    features.avx512f = (ebx & kLeaf7Avx512f) != 0;
    features.avx512bw = features.avx512f && (ebx & kLeaf7Avx512bw) != 0;
    features.avx512vbmi = features.avx512f && (ecx & kLeaf7Avx512vbmi) != 0;
    features.avx512vbmi2 = features.avx512f && (ecx & kLeaf7Avx512vbmi2) != 0;
    features.gfni = features.avx512f && (ecx & kLeaf7Gfni) != 0;
    return features;
}

} // namespace

const tProcessorFeatures& processorFeatures() noexcept
{
    static const tProcessorFeatures features = queryFeatures();
    return features;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

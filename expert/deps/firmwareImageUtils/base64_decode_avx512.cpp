// Compiled for AVX-512F, AVX-512BW, AVX-512 VBMI and VBMI2 (CMakeLists.txt); nothing here runs
// unless the processor has them. Everything defined here is an entry point or has internal
// linkage, and the headers bring only declarations and compile-time tables, so no function built
// for these instructions can stand in at link time for one that portable code calls.
//
// Each step takes 64 characters: one byte permute looks up the values of all of them, the
// characters of the alphabet are compressed together in the register (CR, LF and every other
// skipped byte drop out there, wherever they stand), and they join the values held over from the
// steps before. Every 64 values held make 16 whole groups, written as 48 bytes. What is left at
// the end goes to the portable decoder, as characters again.
#include "base64_alphabet.h"
#include "base64_paths.h"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

namespace {

constexpr std::size_t kStep = 64;      // characters a step, and values a batch
constexpr std::size_t kStepBytes = 48; // the bytes a batch gives
constexpr uint64_t kStepBytesMask = (uint64_t(1) << kStepBytes) - 1;
constexpr std::size_t kPrefetchDistance = 4096;

consteval std::array<uint8_t, kStep> makeIndices()
{
    std::array<uint8_t, kStep> indices{};
    for (std::size_t i = 0; i < kStep; ++i)
        indices[i] = uint8_t(i);
    return indices;
}

// The 24 bits of group g stand in the low three bytes of its 32-bit lane, the first byte of the
// group highest: byte j of the output is byte 2 - j % 3 of lane j / 3.
consteval std::array<uint8_t, kStep> makePacking()
{
    std::array<uint8_t, kStep> packing{};
    for (std::size_t j = 0; j < kStepBytes; ++j)
        packing[j] = uint8_t(4 * (j / 3) + 2 - j % 3);
    return packing;
}

constexpr std::array<uint8_t, kStep> kIndices = makeIndices();
constexpr std::array<uint8_t, kStep> kPacking = makePacking();
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

__m512i load(const void* bytes) noexcept
{
    return _mm512_loadu_si512(bytes);
}

class cAvx512Decoder {
public:
    cAvx512Decoder() noexcept
        // The values of the characters 0 to 127; a character outside the alphabet has its top
        // bit set there, and one from 128 up has it set itself.
        : m_valuesLow(load(kValues.data())), m_valuesHigh(load(kValues.data() + kStep)),
          m_indices(load(kIndices.data())), m_packing(load(kPacking.data())),
          m_pairWeights(_mm512_set1_epi32(0x01400140)),
          m_quadWeights(_mm512_set1_epi32(0x00011000))
    {
    }

    // The values of 64 characters, and a bit for each that is in the alphabet.
    __m512i values(__m512i chars, uint64_t& inAlphabet) const noexcept
    {
        const __m512i values = _mm512_permutex2var_epi8(m_valuesLow, chars, m_valuesHigh);
        inAlphabet = ~uint64_t(_mm512_movepi8_mask(_mm512_or_si512(values, chars)));
        return values;
    }

    // Lanes from..from + 63 of the 128 lanes of held followed by fresh (from at most 64).
    __m512i window(__m512i held, __m512i fresh, std::size_t from) const noexcept
    {
        const __m512i indices = _mm512_add_epi8(m_indices, _mm512_set1_epi8(char(from)));
        return _mm512_permutex2var_epi8(held, indices, fresh);
    }

    // The 48 bytes of 16 groups of four values.
    __m512i decode(__m512i values) const noexcept
    {
        const __m512i pairs = _mm512_maddubs_epi16(values, m_pairWeights);
        const __m512i groups = _mm512_madd_epi16(pairs, m_quadWeights);
        return _mm512_permutexvar_epi8(m_packing, groups);
    }

private:
    __m512i m_valuesLow;
    __m512i m_valuesHigh;
    __m512i m_indices;
    __m512i m_packing;
    __m512i m_pairWeights;
    __m512i m_quadWeights;
};

} // namespace

int64_t decodeAvx512(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                     tBase64State& state) noexcept
{
    if (text == nullptr) length = 0;
    if (out == nullptr) capacity = 0;
    std::size_t in = 0;
    std::size_t written = 0;
    // The batches start where a group begins.
    while (state.position % 4 != 0 && length - in >= kStep) {
        const std::size_t count = 4 - state.position % 4;
        const int64_t decoded = decodeFourAtATime(text + in, count, out + written,
                                                  capacity - written, state);
        if (decoded < 0) return kBase64CapacityExceeded;
        in += count;
        written += std::size_t(decoded);
    }
    const cAvx512Decoder decoder;
    // The values held over, in the top held lanes of the register: they begin a group.
    __m512i held = _mm512_setzero_si512();
    std::size_t heldCount = 0;
    bool anyValue = false;
    // Each step writes 48 bytes at most, and only those of a complete batch.
    while (length - in >= kStep && capacity - written >= kStepBytes) {
        // A long text comes from memory rather than the cache: ask for it well ahead, so that
        // the loads overlap the work (a prefetch never faults, even past the text's end).
        _mm_prefetch(reinterpret_cast<const char*>(text + in) + kPrefetchDistance, _MM_HINT_T0);
        uint64_t inAlphabet = 0;
        const __m512i values = decoder.values(load(text + in), inAlphabet);
        const __m512i fresh = _mm512_maskz_compress_epi8(inAlphabet, values);
        const std::size_t freshCount = std::size_t(__builtin_popcountll(inAlphabet));
        // The held values followed by the fresh ones: a batch when there are 64 of them.
        const __m512i batch = decoder.window(held, fresh, kStep - heldCount);
        // What is left of both after the batch (or all of them), again in the top lanes.
        held = decoder.window(held, fresh, freshCount);
        const std::size_t total = heldCount + freshCount;
        const bool complete = total >= kStep;
        _mm512_mask_storeu_epi8(out + written, complete ? kStepBytesMask : 0,
                                decoder.decode(batch));
        written += complete ? kStepBytes : 0;
        heldCount = total % kStep;
        anyValue |= freshCount != 0;
        in += kStep;
    }
    // Whole groups leave no partial byte behind them.
    if (anyValue) state.partial = 0;
    if (heldCount != 0) {
        // The held values as characters again, ahead of the rest of the text.
        uint8_t chars[kStep];
        _mm512_storeu_si512(chars, _mm512_permutexvar_epi8(held, load(kAlphabet)));
        const int64_t decoded = decodeFourAtATime(chars + kStep - heldCount, heldCount,
                                                  out + written, capacity - written, state);
        if (decoded < 0) return kBase64CapacityExceeded;
        written += std::size_t(decoded);
    }
    const int64_t decoded =
        decodeFourAtATime(text + in, length - in, out + written, capacity - written, state);
    if (decoded < 0) return kBase64CapacityExceeded;
    return int64_t(written + std::size_t(decoded));
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64

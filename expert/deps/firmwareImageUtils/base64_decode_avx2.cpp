// Compiled for AVX2 (CMakeLists.txt); nothing here runs unless the processor has it. Everything
// defined here is an entry point or has internal linkage, and the header brings only
// declarations, so no function built for AVX2 can stand in at link time for one that portable
// code calls. What is not a run of whole groups goes to the portable decoder.
#include "base64_paths.h"

#include <immintrin.h>

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

namespace {

constexpr std::size_t kStep = 32;      // characters a step
constexpr std::size_t kStepBytes = 24; // the bytes they give
constexpr std::size_t kPrefetchDistance = 4096;

// Lookup tables for _mm256_shuffle_epi8, the same in both 128-bit halves.
__m256i halves(__m128i table) noexcept
{
    return _mm256_broadcastsi128_si256(table);
}

class cAvx2Decoder {
public:
    cAvx2Decoder() noexcept
        // A character is in the alphabet when the classes of its low nibble and of its high
        // nibble share no bit. High nibbles: 2 ("+" and "/" only), 3 (digits), 4 and 6 (low
        // nibble 1 to 15), 5 and 7 (0 to 10); every other high nibble has no character.
        : m_lowClasses(halves(_mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A))),
          m_highClasses(halves(_mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10))),
          // What to add to a character for its value, by high nibble; "/" takes entry 1.
          m_offsets(
              halves(_mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0))),
          m_nibble(_mm256_set1_epi8(0x0F)), m_slash(_mm256_set1_epi8('/')),
          m_pairWeights(_mm256_set1_epi32(0x01400140)),
          m_quadWeights(_mm256_set1_epi32(0x00011000)),
          m_gather(halves(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1))),
          m_join(_mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7))
    {
    }

    // Bit i set when character i is in the alphabet.
    uint32_t alphabetMask(__m256i chars, __m256i& high) const noexcept
    {
        high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), m_nibble);
        const __m256i low = _mm256_and_si256(chars, m_nibble);
        const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(m_lowClasses, low),
                                                 _mm256_shuffle_epi8(m_highClasses, high));
        return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
    }

    // The 24 bytes of eight groups in the low 24 bytes; groups of characters outside the
    // alphabet give bytes of no meaning.
    __m256i decode(__m256i chars, __m256i high) const noexcept
    {
        const __m256i index = _mm256_add_epi8(high, _mm256_cmpeq_epi8(chars, m_slash));
        const __m256i values = _mm256_add_epi8(chars, _mm256_shuffle_epi8(m_offsets, index));
        // Pairs of values into 12 bits, pairs of those into the group's 24 bits, then the three
        // bytes of each group in order and both halves' twelve bytes side by side.
        const __m256i pairs = _mm256_maddubs_epi16(values, m_pairWeights);
        const __m256i groups = _mm256_madd_epi16(pairs, m_quadWeights);
        return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, m_gather), m_join);
    }

private:
    __m256i m_lowClasses;
    __m256i m_highClasses;
    __m256i m_offsets;
    __m256i m_nibble;
    __m256i m_slash;
    __m256i m_pairWeights;
    __m256i m_quadWeights;
    __m256i m_gather;
    __m256i m_join;
};

// count bytes of a decoded step into out, which has room for at least count.
void store(uint8_t* out, std::size_t room, __m256i bytes, std::size_t count) noexcept
{
    if (room >= kStep) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        return;
    }
    uint8_t staged[kStep];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(staged), bytes);
    std::memcpy(out, staged, count);
}

unsigned lowestSetBit(uint32_t bits) noexcept
{
    return unsigned(__builtin_ctz(bits));
}

} // namespace

int64_t decodeAvx2(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                   tBase64State& state) noexcept
{
    if (text == nullptr) length = 0;
    if (out == nullptr) capacity = 0;
    const cAvx2Decoder decoder;
    std::size_t in = 0;
    std::size_t written = 0;
    // Whole groups written here since the state was last handed on: they leave no partial byte.
    bool groupsWritten = false;
    // Hands a stretch to the portable decoder; false when the output overflowed.
    auto portably = [&](std::size_t count) noexcept {
        if (groupsWritten) state.partial = 0;
        groupsWritten = false;
        const int64_t decoded =
            decodeFourAtATime(text + in, count, out + written, capacity - written, state);
        if (decoded < 0) return false;
        in += count;
        written += std::size_t(decoded);
        return true;
    };
    // The last step that ended in skipped bytes followed by more characters: its mask, the
    // bytes it gave and how far it went. Text in lines of one length repeats it at every line's
    // end, and then the step's advance is known before its mask is, so the next load need not
    // wait for this one's classification.
    bool repeated = false;
    uint32_t repeatedMask = 0;
    std::size_t repeatedBytes = 0;
    std::size_t repeatedAdvance = 0;
    // The steps run only where a group begins.
    while (state.position % 4 != 0 && length - in >= kStep)
        if (!portably(4 - state.position % 4)) return kBase64CapacityExceeded;
    while (length - in >= kStep) {
        // A long text comes from memory rather than the cache: ask for it well ahead, so that
        // the loads overlap the work (a prefetch never faults, even past the text's end).
        _mm_prefetch(reinterpret_cast<const char*>(text + in) + kPrefetchDistance, _MM_HINT_T0);
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in));
        __m256i high;
        const uint32_t inAlphabet = decoder.alphabetMask(chars, high);
        const std::size_t room = capacity - written;
        if (length - in >= 3 * kStep && room >= 3 * kStep) {
            // Two whole steps and the end of a line as the last line ended: a line of up to 96
            // characters in one go, its loads not waiting for one another's classification.
            const __m256i second =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in + kStep));
            const __m256i third =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in + 2 * kStep));
            __m256i secondHigh;
            __m256i thirdHigh;
            const uint32_t secondInAlphabet = decoder.alphabetMask(second, secondHigh);
            const uint32_t thirdInAlphabet = decoder.alphabetMask(third, thirdHigh);
            if ((inAlphabet & secondInAlphabet) == 0xFFFFFFFF) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written),
                                    decoder.decode(chars, high));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written + kStepBytes),
                                    decoder.decode(second, secondHigh));
                groupsWritten = true;
                if (repeated && thirdInAlphabet == repeatedMask) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written + 2 * kStepBytes),
                                        decoder.decode(third, thirdHigh));
                    in += 2 * kStep + repeatedAdvance;
                    written += 2 * kStepBytes + repeatedBytes;
                } else {
                    in += 2 * kStep;
                    written += 2 * kStepBytes;
                }
                continue;
            }
        }
        const bool whole = inAlphabet == 0xFFFFFFFF;
        if ((whole || (repeated && inAlphabet == repeatedMask)) && room >= kStep) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written),
                                decoder.decode(chars, high));
            in += whole ? kStep : repeatedAdvance;
            written += whole ? kStepBytes : repeatedBytes;
            groupsWritten = true;
            continue;
        }
        // Characters before the first byte outside the alphabet (all 32 when there is none),
        // and whole groups of them.
        const unsigned clean = inAlphabet == 0xFFFFFFFF ? 32 : lowestSetBit(~inAlphabet);
        const unsigned groups = clean / 4;
        const std::size_t bytes = std::size_t(groups) * 3;
        if (room < bytes) break; // the portable decoder fills what room is left
        if (groups > 0) {
            store(out + written, room, decoder.decode(chars, high), bytes);
            written += bytes;
            in += std::size_t(groups) * 4;
            groupsWritten = true;
        }
        if (clean % 4 != 0) {
            // Fewer than four characters before the skipped bytes begin a group: it is finished
            // through the portable decoder, skipped bytes and all.
            if (!portably(clean % 4)) return kBase64CapacityExceeded;
            while (state.position % 4 != 0 && length - in >= kStep)
                if (!portably(4 - state.position % 4)) return kBase64CapacityExceeded;
            continue;
        }
        if (clean == 32) continue;
        // The skipped bytes that follow, all at once.
        const uint32_t after = inAlphabet >> clean;
        const std::size_t skipped = after == 0 ? kStep - clean : lowestSetBit(after);
        in += skipped;
        if (after != 0) {
            repeated = true;
            repeatedMask = inAlphabet;
            repeatedBytes = bytes;
            repeatedAdvance = clean + skipped;
        }
    }
    if (!portably(length - in)) return kBase64CapacityExceeded;
    return int64_t(written);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64

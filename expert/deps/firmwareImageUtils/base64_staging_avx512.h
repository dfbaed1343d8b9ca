// Decoding Base64 with AVX-512 VBMI and VBMI2, for the files compiled for those instructions
// (CMakeLists.txt) and for them alone: the AVX-512 decoder, and the decoder that also folds the
// text and the bytes into their CRCs. Everything here has internal linkage in each of them, so
// that no function built for these instructions can stand in at link time for one that portable
// code calls.
//
// The text is taken in pieces of a few kilobytes. Each step of a piece takes 64 characters: one
// byte permute looks up the values of all of them, and the values of the characters of the
// alphabet are compressed together in the register, so that CR, LF and every other skipped byte
// drop out there, wherever they stand. The compressed values are laid one after another in a
// small buffer that stays in the first-level cache; then every 64 of them, 16 whole groups, are
// decoded to 48 bytes. Joining each step's values to those before it in registers instead costs
// two data-dependent permutes a step, and runs at about two thirds of the speed.
#pragma once

#include "base64_alphabet.h"
#include "base64_paths.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

namespace {

constexpr std::size_t kStep = 64;      // characters a step, and values a batch
constexpr std::size_t kStepBytes = 48; // the bytes a batch gives
constexpr uint64_t kStepBytesMask = (uint64_t(1) << kStepBytes) - 1;
constexpr std::size_t kPiece = 4096;      // characters a piece, a multiple of kStepsOfFour
constexpr std::size_t kStepsOfFour = 256; // four steps, as a caller that folds the text takes them
// Sixteen batches, whose 768 bytes fill twelve registers exactly.
constexpr std::size_t kGroupBatches = 16;
constexpr std::size_t kGroupValues = kGroupBatches * kStep;
constexpr std::size_t kGroupBytes = kGroupBatches * kStepBytes;
constexpr std::size_t kGroupRegisters = kGroupBytes / 64;

// The 24 bits of group g stand in the low three bytes of its 32-bit lane, the first byte of the
// group highest: byte j of the output is byte 2 - j % 3 of lane j / 3.
consteval std::array<uint8_t, kStep> makePacking()
{
    std::array<uint8_t, kStep> packing{};
    for (std::size_t j = 0; j < kStepBytes; ++j)
        packing[j] = uint8_t(4 * (j / 3) + 2 - j % 3);
    return packing;
}

constexpr std::array<uint8_t, kStep> kPacking = makePacking();

// Four batches' 192 bytes as three whole registers, each taking its bytes from the 32-bit lanes
// of two neighbouring batches (the first 64 lanes' bytes are those of the one, the next 64 those
// of the other): register r holds the bytes 64r to 64r + 63 of the four. The second three hold
// the same bytes with each 16 of them in reverse order, as the CRC folds them.
using tJoins = std::array<std::array<uint8_t, kStep>, 6>;

consteval tJoins makeJoins()
{
    tJoins joins{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t i = 0; i < kStep; ++i) {
            const std::size_t byte = kStep * r + i;         // among the 192
            const std::size_t batch = byte / kStepBytes;    // r or r + 1
            const std::size_t source = (batch - r) * kStep; // its register's lanes
            const uint8_t index = uint8_t(source + kPacking[byte % kStepBytes]);
            joins[r][i] = index;
            joins[3 + r][16 * (i / 16) + 15 - i % 16] = index;
        }
    return joins;
}

constexpr tJoins kJoins = makeJoins();
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline __m512i load(const void* bytes) noexcept
{
    return _mm512_loadu_si512(bytes);
}

// table[indices[i] % 64] for every i. The masked form, with every lane taken: g++ 12 warns that
// the plain intrinsic's undefined pass-through value may be used.
inline __m512i lookUp(__m512i indices, __m512i table) noexcept
{
    return _mm512_maskz_permutexvar_epi8(~uint64_t(0), indices, table);
}

// The values of a piece's alphabet characters, one after another, and the bytes they decode to.
class cStagedValues {
public:
    // text: where the pieces to be staged begin, each kPiece characters after the one before.
    explicit cStagedValues(const uint8_t* text) noexcept
        // The values of the characters 0 to 127; a character outside the alphabet has its top
        // bit set there, and one from 128 up has it set itself.
        : m_valuesLow(load(kValues.data())), m_valuesHigh(load(kValues.data() + kStep)),
          m_packing(load(kPacking.data())), m_pairWeights(_mm512_set1_epi32(0x01400140)),
          m_quadWeights(_mm512_set1_epi32(0x00011000)), m_values(separatedFrom(text))
    {
        for (std::size_t i = 0; i < kJoins.size(); ++i)
            m_joins[i] = load(kJoins[i].data());
    }

    std::size_t count() const noexcept { return m_count; }
    bool anyStaged() const noexcept { return m_anyStaged; }

    // Adds the values of the alphabet characters of the piece at chars, in their order; length
    // is a multiple of 64 and at most kPiece.
    void stage(const uint8_t* chars, std::size_t length) noexcept
    {
        // Kept in locals: the stores may alias any member.
        uint8_t* const staged = m_values;
        std::size_t count = m_count;
        uint64_t anyStaged = 0;
        for (std::size_t at = 0; at < length; at += kStep)
            stageStep(chars + at, staged, count, anyStaged);
        m_count = count;
        m_anyStaged |= anyStaged != 0;
    }

    // The same for a length that is a multiple of kStepsOfFour, showing eachStep(i, text) the
    // 64 characters of every step, i being its place among four.
    template <typename EachStep>
    void stage(const uint8_t* chars, std::size_t length, EachStep&& eachStep) noexcept
    {
        uint8_t* const staged = m_values;
        std::size_t count = m_count;
        uint64_t anyStaged = 0;
        for (std::size_t at = 0; at < length; at += kStepsOfFour)
            for (int place = 0; place < 4; ++place)
                eachStep(place, stageStep(chars + at + kStep * std::size_t(place), staged, count,
                                          anyStaged));
        m_count = count;
        m_anyStaged |= anyStaged != 0;
    }

    // Decodes whole batches of 64 values into out while it has room for one, and answers the
    // bytes written. The values left, fewer than 64 unless the room ran out, move to the front.
    std::size_t decodeBatches(uint8_t* out, std::size_t room) noexcept
    {
        // Kept in locals: the stores may alias any member.
        const uint8_t* const staged = m_values;
        const std::size_t count = m_count;
        std::size_t taken = 0;
        std::size_t written = 0;
        for (; count - taken >= kStep && room - written >= kStepBytes; taken += kStep) {
            _mm512_mask_storeu_epi8(out + written, kStepBytesMask, batchBytes(staged + taken));
            written += kStepBytes;
        }
        consume(taken);
        return written;
    }

    // The same sixteen batches at a time, while out has room for them: their 768 bytes are
    // stored as twelve whole registers, and eachGroup(lanes) sees the same registers with each 16
    // bytes in reverse order. The values left are fewer than kGroupValues unless the room ran
    // out.
    template <typename EachGroup>
    std::size_t decodeGroups(uint8_t* out, std::size_t room, EachGroup&& eachGroup) noexcept
    {
        const uint8_t* const staged = m_values;
        const std::size_t count = m_count;
        std::size_t taken = 0;
        std::size_t written = 0;
        for (; count - taken >= kGroupValues && room - written >= kGroupBytes;
             taken += kGroupValues) {
            __m512i lanes[kGroupRegisters];
            for (std::size_t four = 0; four < kGroupBatches / 4; ++four) {
                const uint8_t* values = staged + taken + four * 4 * kStep;
                const __m512i groups[4] = {groupsOf(values), groupsOf(values + kStep),
                                           groupsOf(values + 2 * kStep),
                                           groupsOf(values + 3 * kStep)};
                for (std::size_t r = 0; r < 3; ++r) {
                    const std::size_t at = 3 * four + r;
                    _mm512_storeu_si512(
                        out + written + 64 * at,
                        _mm512_permutex2var_epi8(groups[r], m_joins[r], groups[r + 1]));
                    lanes[at] = _mm512_permutex2var_epi8(groups[r], m_joins[3 + r], groups[r + 1]);
                }
            }
            eachGroup(static_cast<const __m512i*>(lanes));
            written += kGroupBytes;
        }
        consume(taken);
        return written;
    }

    // The values left, as the characters they came from.
    const uint8_t* asCharacters() noexcept
    {
        const __m512i alphabet = load(kAlphabet);
        for (std::size_t at = 0; at < m_count; at += kStep)
            _mm512_storeu_si512(m_values + at, lookUp(load(m_values + at), alphabet));
        return m_values;
    }

private:
    // The 24 bits of each group of four of the 64 values at values, in the low three bytes of its
    // 32-bit lane.
    __m512i groupsOf(const uint8_t* values) const noexcept
    {
        return _mm512_madd_epi16(_mm512_maddubs_epi16(load(values), m_pairWeights), m_quadWeights);
    }

    // The 48 bytes of the batch of 64 values at values, in the low bytes of a register.
    __m512i batchBytes(const uint8_t* values) const noexcept
    {
        return lookUp(m_packing, groupsOf(values));
    }

    void consume(std::size_t taken) noexcept
    {
        std::memmove(m_values, m_values + taken, m_count - taken);
        m_count -= taken;
    }

    // One step of 64 characters; answers them.
    __m512i stageStep(const uint8_t* chars, uint8_t* staged, std::size_t& count,
                      uint64_t& anyStaged) noexcept
    {
        const __m512i text = load(chars);
        const __m512i values = _mm512_permutex2var_epi8(m_valuesLow, text, m_valuesHigh);
        const uint64_t inAlphabet =
            _knot_mask64(_mm512_movepi8_mask(_mm512_or_si512(values, text)));
        // All 64 bytes are stored; those past the compressed values are overwritten next.
        _mm512_storeu_si512(staged + count, _mm512_maskz_compress_epi8(inAlphabet, values));
        count += std::size_t(__builtin_popcountll(inAlphabet));
        anyStaged |= inAlphabet;
        return text;
    }

    __m512i m_valuesLow;
    __m512i m_valuesHigh;
    __m512i m_packing;
    __m512i m_pairWeights;
    __m512i m_quadWeights;
    __m512i m_joins[kJoins.size()];
    // The values start half a page away from the text's place in its page. A step's loads of
    // text then never fall on the page offsets its stores of values go to: the processor takes
    // a load at the offset of a store still under way for one that depends on it, and waits;
    // with the two less than a few hundred bytes apart in their pages the decoding ran at 40 %
    // of its speed. Each piece of text starts at the same page offset, a piece's values advance
    // less than the text, and those left over from the piece before stay fewer than
    // kGroupValues: the distance stays between a quarter and a half of a page.
    uint8_t* separatedFrom(const uint8_t* text) noexcept
    {
        const std::size_t wanted = (reinterpret_cast<uintptr_t>(text) + kPage / 2) % kPage;
        const std::size_t here = reinterpret_cast<uintptr_t>(m_storage) % kPage;
        return m_storage + (wanted + kPage - here) % kPage;
    }

    static constexpr std::size_t kPage = 4096;
    // Values left from the piece before (fewer than a group's), a piece's worth, room for the
    // last step's store, and a page's worth to place them.
    uint8_t m_storage[kGroupValues + kPiece + 2 * kStep + kPage];
    uint8_t* m_values;
    std::size_t m_count = 0;
    bool m_anyStaged = false;
};

// The characters before the staged values' first group: through the portable decoder until the
// state stands at a group's start (or too little text is left for a step). Answers the bytes
// written, or kBase64CapacityExceeded; in tells how much of the text was taken.
inline int64_t decodeToGroupStart(const uint8_t* text, std::size_t length, std::size_t& in,
                                  uint8_t* out, std::size_t capacity, tBase64State& state) noexcept
{
    std::size_t written = 0;
    while (state.position % 4 != 0 && length - in >= kStep) {
        const std::size_t count = 4 - state.position % 4;
        const int64_t decoded =
            decodeFourAtATime(text + in, count, out + written, capacity - written, state);
        if (decoded < 0) return kBase64CapacityExceeded;
        in += count;
        written += std::size_t(decoded);
    }
    return int64_t(written);
}

// What is staged and not decoded, then the rest of the text, through the portable decoder.
// Answers the bytes written, or kBase64CapacityExceeded.
inline int64_t decodeStagedAndRest(cStagedValues& staged, const uint8_t* rest, std::size_t length,
                                   uint8_t* out, std::size_t capacity, tBase64State& state) noexcept
{
    // Whole groups leave no partial byte behind them.
    if (staged.anyStaged()) state.partial = 0;
    std::size_t written = 0;
    if (staged.count() != 0) {
        const int64_t decoded =
            decodeFourAtATime(staged.asCharacters(), staged.count(), out, capacity, state);
        if (decoded < 0) return kBase64CapacityExceeded;
        written = std::size_t(decoded);
    }
    const int64_t decoded =
        decodeFourAtATime(rest, length, out + written, capacity - written, state);
    if (decoded < 0) return kBase64CapacityExceeded;
    return int64_t(written + std::size_t(decoded));
}

} // namespace

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64

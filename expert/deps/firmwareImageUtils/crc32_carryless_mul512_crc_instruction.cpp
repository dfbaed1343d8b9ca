// Compiled for AVX-512F, AVX-512BW, PCLMULQDQ, VPCLMULQDQ, GFNI and SSE4.2 (CMakeLists.txt);
// nothing here runs unless the processor has them. Everything defined here is an entry point or
// has internal linkage, and the headers bring only intrinsics, compile-time constants and functions
// of internal linkage, so no function built for these instructions can stand in at link time for
// one that portable code calls.
//
// The 512-bit path is bound by the carry-less multiplier: two products for every 64 bytes. The
// processor's CRC32 instruction computes a CRC of the same polynomial on other execution units, so
// this path gives it a share of the message. The message is cut into a head, folded as the 512-bit
// path folds it, and three tails of equal length behind it, each a chain of CRC32 instructions of
// its own; all four advance in the same loop. The instruction takes each byte least significant
// bit first: on bytes whose bits are reversed, its register is the bit reversal of the register
// this CRC has after the original bytes. GFNI reverses the bits of 64 bytes in one instruction.
// The pieces are joined at the end: the register after A B is the register after A times
// x^(8 * length of B), plus the register after B from 0.
#include "crc32_paths.h"
#include "crc32_polynomial.h"
#include "crc32_wide_folder.h"

#include <immintrin.h>

#include <array>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

namespace {

// Three chains keep the instruction busy at its latency of three cycles. In each step the head
// advances 512 bytes, sixteen products, and every tail 64 bytes, eight instructions: both take
// about as long.
constexpr std::size_t kTailCount = 3;
constexpr std::size_t kTailStep = 64;
constexpr std::size_t kHeadStep = 2 * cWideFolder::kStep;
constexpr std::size_t kStep = kHeadStep + kTailCount * kTailStep;
// Below this, joining the pieces costs more than the tails gain.
constexpr std::size_t kShortest = 2 * 1024;

// The matrix whose affine transform reverses the bits of every byte.
constexpr int64_t kByteBitReversal = 0x8040201008040201;

uint32_t reversedBits(uint32_t value) noexcept
{
    value = ((value >> 1) & 0x55555555u) | ((value & 0x55555555u) << 1);
    value = ((value >> 2) & 0x33333333u) | ((value & 0x33333333u) << 2);
    value = ((value >> 4) & 0x0F0F0F0Fu) | ((value & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(value);
}

uint32_t productModP(uint32_t a, uint32_t b) noexcept
{
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)), 0x00);
    const auto wide = uint64_t(_mm_cvtsi128_si64(product));
    // wide = high * x^32 + low, and high * x^32 mod P is what the byte tables give for high's
    // four bytes.
    const auto high = uint32_t(wide >> 32);
    const auto& t = kByteTables;
    return uint32_t(wide) ^ (t[3][high >> 24] ^ t[2][(high >> 16) & 0xFF]) ^
           (t[1][(high >> 8) & 0xFF] ^ t[0][high & 0xFF]);
}

// x^(8 * count) mod P.
uint32_t byteShift(std::size_t count) noexcept
{
    uint32_t shift = 1;
    for (std::size_t i = 0; count != 0; ++i, count >>= 1)
        if (count & 1) shift = productModP(shift, kByteShifts[i]);
    return shift;
}

// The factors that carry the register after the head and after each tail but the last to the end
// of the message: x^(8 * tailLength * k) mod P for the k tails behind each, the head's first.
using tTailShifts = std::array<uint32_t, kTailCount>;

// For messages of fewer than kTableSteps steps they come from a table, so that short messages do
// not wait for the products that work them out.
constexpr std::size_t kTableSteps = 64;

consteval std::array<tTailShifts, kTableSteps> makeTailShiftTable()
{
    std::array<tTailShifts, kTableSteps> table{};
    const uint32_t stepShift = xPowerModP(8 * kTailStep);
    uint32_t tailShift = 1;
    for (std::size_t steps = 0; steps < kTableSteps; ++steps) {
        uint32_t shift = tailShift;
        for (std::size_t k = kTailCount; k-- > 0;) {
            table[steps][k] = shift;
            shift = multiplyModP(shift, tailShift);
        }
        tailShift = multiplyModP(tailShift, stepShift);
    }
    return table;
}

constexpr std::array<tTailShifts, kTableSteps> kTailShiftTable = makeTailShiftTable();

tTailShifts tailShifts(std::size_t steps) noexcept
{
    if (steps < kTableSteps) return kTailShiftTable[steps];
    tTailShifts shifts{};
    const uint32_t tailShift = byteShift(steps * kTailStep);
    uint32_t shift = tailShift;
    for (std::size_t k = kTailCount; k-- > 0;) {
        shifts[k] = shift;
        shift = productModP(shift, tailShift);
    }
    return shifts;
}

// The bytes of each tail's step with their bits reversed, a step ahead of the chains: in the half
// of a double buffer the chains are not reading, so that no load of a chain waits for the store
// just before it.
struct tReversedSteps {
    alignas(64) uint8_t bytes[2][kTailCount][kTailStep];
};

void reverseStep(const uint8_t* const (&tails)[kTailCount], std::size_t step, __m512i reversal,
                 tReversedSteps& reversed) noexcept
{
    for (std::size_t i = 0; i < kTailCount; ++i) {
        const __m512i bytes = _mm512_loadu_si512(tails[i] + step * kTailStep);
        _mm512_storeu_si512(reversed.bytes[step & 1][i],
                            _mm512_gf2p8affine_epi64_epi8(bytes, reversal, 0));
    }
}

// The reversed bytes of step through the chains, word by word across them. The registers are the
// caller's locals, so that they stay in registers.
void advanceChains(uint64_t (&registers)[kTailCount], const tReversedSteps& reversed,
                   std::size_t step) noexcept
{
    for (std::size_t word = 0; word < kTailStep; word += 8)
        for (std::size_t i = 0; i < kTailCount; ++i) {
            uint64_t bytes;
            __builtin_memcpy(&bytes, reversed.bytes[step & 1][i] + word, sizeof bytes);
            registers[i] = _mm_crc32_u64(registers[i], bytes);
        }
}

} // namespace

uint32_t updateCarrylessMul512WithCrcInstruction(uint32_t crc, const uint8_t* bytes,
                                                 std::size_t length) noexcept
{
    if (length < kShortest) return updateCarrylessMul512(crc, bytes, length);
    const std::size_t steps = length / kStep;
    const std::size_t tailLength = steps * kTailStep;
    const std::size_t headLength = length - kTailCount * tailLength;
    // They depend on the length alone, so they are worked out while the message is read.
    const tTailShifts shifts = tailShifts(steps);

    const uint8_t* tails[kTailCount];
    for (std::size_t i = 0; i < kTailCount; ++i)
        tails[i] = bytes + headLength + i * tailLength;
    const __m512i reversal = _mm512_set1_epi64(kByteBitReversal);
    tReversedSteps reversed;
    uint64_t registers[kTailCount] = {};
    cWideFolder folder;
    const uint8_t* head = bytes;
    reverseStep(tails, 0, reversal, reversed);
    folder.start(head, crc);
    for (int i = 0; i < 4; ++i)
        folder.fold(i, folder.lanesOf(head + cWideFolder::kStep + 64 * i));
    head += kHeadStep;
    for (std::size_t step = 1; step < steps; ++step) {
        reverseStep(tails, step, reversal, reversed);
        advanceChains(registers, reversed, step - 1);
        for (std::size_t half = 0; half < kHeadStep; half += cWideFolder::kStep)
            for (int i = 0; i < 4; ++i)
                folder.fold(i, folder.lanesOf(head + half + 64 * i));
        head += kHeadStep;
    }
    advanceChains(registers, reversed, steps - 1);
    // The head is longer than the steps took of it by the length modulo kStep.
    std::size_t rest = std::size_t(bytes + headLength - head);
    for (; rest >= cWideFolder::kStep; head += cWideFolder::kStep, rest -= cWideFolder::kStep)
        for (int i = 0; i < 4; ++i)
            folder.fold(i, folder.lanesOf(head + 64 * i));

    // The head's register carried over all three tails, the first tail's over two, the second's
    // over one, each product on its own.
    uint32_t joined = productModP(folder.finish(head, rest), shifts[0]) ^
                      reversedBits(uint32_t(registers[kTailCount - 1]));
    for (std::size_t i = 0; i + 1 < kTailCount; ++i)
        joined ^= productModP(reversedBits(uint32_t(registers[i])), shifts[i + 1]);
    return joined;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32

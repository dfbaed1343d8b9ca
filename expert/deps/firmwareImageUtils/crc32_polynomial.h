// The package CRC's polynomial and the constants derived from it, all computed by the compiler:
// the byte tables of the table paths and the folding constants of the carry-less multiply paths.
//
// The CRC is processed most significant bit first: a message's bytes form a polynomial whose
// highest term is the first byte's top bit, and the register after a message M, starting from
// register r, is (r * x^(8 * length) + M * x^32) mod P.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

// P without its x^32 term.
constexpr uint32_t kPolynomial = 0x1EDC6F41;

// x^n mod P.
consteval uint32_t xPowerModP(unsigned n)
{
    uint32_t remainder = 1;
    for (unsigned i = 0; i < n; ++i)
        remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ kPolynomial : remainder << 1;
    return remainder;
}

// a * b mod P, a bit of b at a time.
consteval uint32_t multiplyModP(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (int bit = 31; bit >= 0; --bit) {
        product = (product & 0x80000000u) ? (product << 1) ^ kPolynomial : product << 1;
        if ((b >> bit) & 1) product ^= a;
    }
    return product;
}

// kByteShifts[i] is x^(8 * 2^i) mod P: what a register is multiplied by when 2^i bytes follow it.
// Their products give the factor for any length of a size_t.
using tByteShifts = std::array<uint32_t, 64>;

consteval tByteShifts makeByteShifts()
{
    tByteShifts shifts{};
    shifts[0] = xPowerModP(8);
    for (std::size_t i = 1; i < shifts.size(); ++i)
        shifts[i] = multiplyModP(shifts[i - 1], shifts[i - 1]);
    return shifts;
}

inline constexpr tByteShifts kByteShifts = makeByteShifts();

// floor(x^64 / P), for reducing 64 bits to the register by Barrett's method.
consteval uint64_t barrettQuotient()
{
    // Long division of x^64 by P, bit by bit: the remainder window holds 33 bits.
    constexpr uint64_t fullPolynomial = (uint64_t(1) << 32) | kPolynomial;
    uint64_t remainder = 0;
    uint64_t quotient = 0;
    for (int bit = 64; bit >= 0; --bit) {
        remainder = (remainder << 1) | (bit == 64 ? 1 : 0);
        const uint64_t taken = (remainder >> 32) & 1;
        if (taken) remainder ^= fullPolynomial;
        quotient = (quotient << 1) | taken;
    }
    return quotient;
}

inline constexpr uint64_t kBarrettQuotient = barrettQuotient();

// Tables for slicing: kByteTables[k][b] is b * x^(32 + 8k) mod P, the effect of byte b when k
// more bytes follow it in the same slice. kByteTables[0] is the classic byte table.
using tByteTables = std::array<std::array<uint32_t, 256>, 16>;

consteval tByteTables makeByteTables()
{
    tByteTables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t entry = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ kPolynomial : entry << 1;
        tables[0][b] = entry;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t previous = tables[k - 1][b];
            tables[k][b] = (previous << 8) ^ tables[0][previous >> 24];
        }
    return tables;
}

inline constexpr tByteTables kByteTables = makeByteTables();

// Folding a 128-bit lane v = high * x^64 + low forward by d bits: v * x^d is congruent to
// high * (x^(d + 64) mod P) + low * (x^d mod P), which again fits in 128 bits.
struct tFoldConstants {
    uint64_t high; // x^(d + 64) mod P, multiplies the lane's high half
    uint64_t low;  // x^d mod P, multiplies the low half
};

consteval tFoldConstants foldConstants(unsigned distanceBits)
{
    return {xPowerModP(distanceBits + 64), xPowerModP(distanceBits)};
}

// Lanes 256 bytes apart (sixteen lanes of 16 bytes) and 128 bytes apart (eight lanes).
inline constexpr tFoldConstants kFold2048 = foldConstants(2048);
inline constexpr tFoldConstants kFold1024 = foldConstants(1024);

// Folding lanes forward by up to 30 lanes of 16 bytes, laid out for loading several at once: entry
// k folds by 30 - k lanes, as a 128-bit register holds it (x^d mod P first, then x^(d + 64) mod P),
// so that a run of lanes whose distances fall by one lane each finds its constants side by side.
// Entries past 30 are zero: they meet lanes that are not there.
using tDescendingLaneFolds = std::array<uint64_t, 2 * 34>;

consteval tDescendingLaneFolds makeDescendingLaneFolds()
{
    tDescendingLaneFolds folds{};
    for (unsigned k = 0; k <= 30; ++k) {
        const tFoldConstants fold = foldConstants(128 * (30 - k));
        folds[2 * k] = fold.low;
        folds[2 * k + 1] = fold.high;
    }
    return folds;
}

inline constexpr tDescendingLaneFolds kDescendingLaneFolds = makeDescendingLaneFolds();

// Folding one lane forward by lanes lanes of 16 bytes (at most 30).
constexpr tFoldConstants laneFold(std::size_t lanes)
{
    return {kDescendingLaneFolds[2 * (30 - lanes) + 1], kDescendingLaneFolds[2 * (30 - lanes)]};
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32

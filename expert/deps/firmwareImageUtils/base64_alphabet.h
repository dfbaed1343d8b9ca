// The Base64 alphabet as tables computed by the compiler: the value of each character, and the
// same values moved to their places in a group of four, for decoding a whole group at once.
#pragma once

#include <array>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

// A byte outside the alphabet.
constexpr uint8_t kSkipped = 0xFF;

consteval std::array<uint8_t, 256> makeValues()
{
    std::array<uint8_t, 256> values{};
    values.fill(kSkipped);
    for (int i = 0; i < 26; ++i) {
        values['A' + i] = uint8_t(i);
        values['a' + i] = uint8_t(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values['0' + i] = uint8_t(52 + i);
    values['+'] = 62;
    values['/'] = 63;
    return values;
}

inline constexpr std::array<uint8_t, 256> kValues = makeValues();

// kGroupBits[i][c]: the value of c as the i-th character of a group, in its place among the 24
// bits the group gives; a byte outside the alphabet sets bits above those 24 instead.
using tGroupTables = std::array<std::array<uint32_t, 256>, 4>;

consteval tGroupTables makeGroupTables()
{
    constexpr uint32_t kOutside = 0xFF000000;
    tGroupTables tables{};
    for (int position = 0; position < 4; ++position)
        for (int c = 0; c < 256; ++c)
            tables[position][c] =
                kValues[c] == kSkipped ? kOutside : uint32_t(kValues[c]) << (6 * (3 - position));
    return tables;
}

inline constexpr tGroupTables kGroupBits = makeGroupTables();

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64

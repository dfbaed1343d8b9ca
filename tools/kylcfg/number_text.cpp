/*
 * Reads numbers with from_chars, which ignores the locale, and accepts them only when the whole
 * text was used.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace kylcfg {

std::optional<uint32_t> parseNumber(std::string_view text)
{
    int base = 10;
    // from_chars does not accept the prefix itself. A bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<double> parseSeconds(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", hence the test for finite values.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kylcfg

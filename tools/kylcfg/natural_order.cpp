#include "natural_order.h"

namespace kylcfg {

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The run of digits at text[at], without its leading zeros; at moves past the run and zeros
// counts the zeros left out.
std::string_view digitRun(std::string_view text, std::size_t& at, std::size_t& zeros) noexcept
{
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    std::size_t first = start;
    while (first + 1 < at && text[first] == '0')
        ++first;
    zeros = first - start;
    return text.substr(first, at - first);
}

} // namespace

bool naturallyBefore(std::string_view a, std::string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    int zerosOrder = 0; // the first difference in leading zeros, for names otherwise equal
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t zerosA = 0;
            std::size_t zerosB = 0;
            const std::string_view runA = digitRun(a, i, zerosA);
            const std::string_view runB = digitRun(b, j, zerosB);
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (runA != runB) return runA < runB;
            if (zerosOrder == 0 && zerosA != zerosB) zerosOrder = zerosA < zerosB ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return zerosOrder < 0;
}

} // namespace kylcfg

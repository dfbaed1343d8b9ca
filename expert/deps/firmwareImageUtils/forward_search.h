// The first occurrence of a byte pattern at or after a start, for a reader that walks forward.
// It remembers its last answer: a later start that does not pass that answer gets it again
// without a search. So a walk whose starts never decrease reads each byte of the data a bounded
// number of times, however often a key is found far ahead of where it is looked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

class cForwardSearch {
public:
    static constexpr uint32_t kNotFound = UINT32_MAX;

    // Occurrences of pattern that lie wholly inside the first limit bytes of data. The pattern's
    // bytes must outlive the search.
    cForwardSearch(const uint8_t* data, uint32_t limit, std::string_view pattern) noexcept;

    // The offset of the first occurrence at or after start, or kNotFound.
    uint32_t find(uint32_t start) noexcept;

private:
    std::string_view m_text;
    std::string_view m_pattern;
    bool m_searched = false;
    uint32_t m_searchedFrom = 0;
    uint32_t m_found = kNotFound;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

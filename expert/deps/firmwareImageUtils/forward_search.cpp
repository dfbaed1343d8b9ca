#include "forward_search.h"

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

// The first occurrence of a non-empty pattern in text at or after start: memchr finds each
// candidate for the first byte, so that the search runs at memory speed between candidates.
std::size_t findPattern(std::string_view text, std::string_view pattern, std::size_t start) noexcept
{
    if (pattern.size() > text.size()) return std::string_view::npos;
    const std::size_t lastStart = text.size() - pattern.size();
    while (start <= lastStart) {
        const void* candidate =
            std::memchr(text.data() + start, pattern.front(), lastStart - start + 1);
        if (candidate == nullptr) break;
        const std::size_t at = std::size_t(static_cast<const char*>(candidate) - text.data());
        if (std::memcmp(text.data() + at + 1, pattern.data() + 1, pattern.size() - 1) == 0)
            return at;
        start = at + 1;
    }
    return std::string_view::npos;
}

} // namespace

cForwardSearch::cForwardSearch(const uint8_t* data, uint32_t limit,
                               std::string_view pattern) noexcept
    : m_text(reinterpret_cast<const char*>(data), data != nullptr ? limit : 0), m_pattern(pattern)
{
}

uint32_t cForwardSearch::find(uint32_t start) noexcept
{
    // No occurrence lies between the last start and the last answer, so a start in that range
    // has the same answer.
    if (m_searched && start >= m_searchedFrom && (m_found == kNotFound || start <= m_found))
        return m_found;
    const std::size_t found =
        m_pattern.empty() ? std::string_view::npos : findPattern(m_text, m_pattern, start);
    m_searched = true;
    m_searchedFrom = start;
    m_found = found == std::string_view::npos ? kNotFound : uint32_t(found);
    return m_found;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

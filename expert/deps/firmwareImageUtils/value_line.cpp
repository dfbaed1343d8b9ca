/*
 * Finds a key and cuts out the value behind it as a view into the package's bytes, not a copy. The
 * position found last is remembered, so meeting the same occurrence again keeps the value.
 */
#include "value_line.h"

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

cValueLine::cValueLine(const uint8_t* data, uint32_t size, const char* key) noexcept
    : m_data(data), m_size(size), m_keyLength(key != nullptr ? uint32_t(std::strlen(key)) : 0),
      m_key(data, size, key), m_lineEnd(data, size, "\r\n")
{
}

bool cValueLine::find(uint32_t start, tPlatStatus& status) noexcept
{
    const uint32_t at = m_key.find(start, status);
    // Cleared before the error return, so a failed call never reports a new value, though value()
    // keeps the earlier text.
    m_isNew = false;
    if (status.isError()) return false;
    if (at != m_at) {
        // findKey leaves at least one byte after the key.
        const uint32_t begin = at + m_keyLength;
        const uint32_t lineEnd = m_lineEnd.find(begin);
        const uint32_t end = lineEnd == cForwardSearch::kNotFound ? m_size : lineEnd;
        m_value = std::string_view(reinterpret_cast<const char*>(m_data) + begin, end - begin);
        m_at = at;
        m_isNew = true;
    }
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

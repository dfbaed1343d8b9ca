// A value line that the block walk reads: the first occurrence of its key at or after a start,
// and the value after it, which runs to the first CR LF (or to the package's end when there is
// none). The search and the line's end are kept between calls (cKeySearch, cForwardSearch), so
// that a walk whose starts never decrease reads the package a bounded number of times.
#pragma once

#include "find_key.h"
#include "forward_search.h"

#include "status/plat_status.h"

#include <cstdint>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

class cValueLine {
public:
    // The package's bytes and the key's must outlive the line.
    cValueLine(const uint8_t* data, uint32_t size, const char* key) noexcept;

    // Finds the key from start (findKey's rules and failures): false when the status holds an
    // error afterwards. Then value() is the value's text, and isNew() tells whether this is
    // another occurrence than the previous call found, whose value must be read again.
    bool find(uint32_t start, tPlatStatus& status) noexcept;

    std::string_view value() const noexcept { return m_value; }
    bool isNew() const noexcept { return m_isNew; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_keyLength;
    cKeySearch m_key;
    cForwardSearch m_lineEnd;
    uint32_t m_at = cForwardSearch::kNotFound;
    std::string_view m_value;
    bool m_isNew = false;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
